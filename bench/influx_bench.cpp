// Line protocol and sending to a time-series database, on a log of one
// million beacons (a stamp before every 50th):
//  - norvane-decode --influx against --json, both to /dev/null;
//  - norvane-decode --influx-url against curl posting the same line protocol
//    in the same batches of 5,000 points, to a server of the benchmark's own
//    (Debian's influxd on a free loopback port), into a fresh database each
//    time;
//  - the queue on disk: every point queued while the server is away, then a
//    run with nothing to read draining them to it (points a second);
// with the decoder's peak memory. Runs alternate, and every figure is the
// median of the runs.
//
//   influx_bench [--beacons N] [--runs N] [--server-runs N] [--baseline DECODER]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/child_output.h"
#include "tests/live/influx_test_server.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBatchPoints = 5000;

using norvane::bench::ChildResult;
using norvane::bench::Median;

// Standard output to `outPath`; the environment is this process's, which
// main() sets to LC_ALL=C and a state folder of the benchmark's own.
ChildResult RunChild(const std::vector<std::string>& args, const std::string& outPath = "/dev/null",
                     const std::string& errPath = "/dev/null")
{
    return norvane::bench::RunChild(args, {outPath, errPath, false});
}

std::string FileText(const fs::path& path)
{
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Require(bool ok, const std::string& what)
{
    if (!ok) {
        std::fprintf(stderr, "influx_bench: %s\n", what.c_str());
        std::exit(1);
    }
}

// The line protocol in files of kBatchPoints lines, and a curl configuration
// that posts them one after another over one connection, as the decoder does.
std::size_t WriteCurlBatches(const fs::path& lines, const fs::path& dir, const std::string& writeUrl)
{
    std::ifstream in(lines);
    std::ofstream config(dir / "curl.conf");
    config << "silent\nshow-error\nnoproxy = \"*\"\n";
    std::string line;
    std::size_t batches = 0;
    std::ofstream batch;
    for (std::size_t n = 0; std::getline(in, line); ++n) {
        if (n % kBatchPoints == 0) {
            const fs::path file = dir / ("batch-" + std::to_string(batches++));
            batch = std::ofstream(file, std::ios::binary);
            config << (batches > 1 ? "next\n" : "") << "url = \"" << writeUrl << "\"\n"
                   << "data-binary = \"@" << file.string() << "\"\n"
                   << "header = \"Expect:\"\noutput = \"/dev/null\"\nwrite-out = \"%{http_code}\\n\"\n";
        }
        batch << line << '\n';
    }
    return batches;
}

}  // namespace

int main(int argc, char** argv)
{
    int beacons = 1000000;
    int runs = 5;
    int serverRuns = 3;
    std::string baseline;  // another build of norvane-decode, sending in turn with this one
    if (!norvane::bench::ParseOptions(
            argc, argv,
            {{"--beacons", &beacons}, {"--runs", &runs}, {"--server-runs", &serverRuns}, {"--baseline", &baseline}}))
        return 2;
    std::string pattern = (fs::temp_directory_path() / "norvane-influx-bench-XXXXXX").string();
    Require(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
    const fs::path dir = pattern;
    // The queues of the benchmark's own, gone with its folder.
    setenv("XDG_STATE_HOME", (dir / "state").c_str(), 1);
    setenv("LC_ALL", "C", 1);
    const std::string log = (dir / "log.kss").string();
    Require(RunChild({MAKE_SAMPLE_LOG_PATH, log, std::to_string(beacons), "50", "7"}).status == 0, "cannot write the log");
    std::printf("log: %d beacons, %.1f MB\n", beacons, static_cast<double>(fs::file_size(log)) / 1e6);

    std::vector<double> json, influx, influxPeak;
    for (int r = 0; r < runs; ++r) {
        const ChildResult j = RunChild({NORVANE_DECODE_PATH, "--json", log});
        const ChildResult i = RunChild({NORVANE_DECODE_PATH, "--influx", log});
        Require(j.status == 0 && i.status == 0, "norvane-decode failed");
        json.push_back(j.seconds);
        influx.push_back(i.seconds);
        influxPeak.push_back(i.peakBytes);
    }
    std::printf("--json to /dev/null:   median %.3f s\n", Median(json));
    std::printf("--influx to /dev/null: median %.3f s, peak %.1f MB; %.2f times the JSON time\n", Median(influx),
                Median(influxPeak) / 1e6, Median(influx) / Median(json));

    if (!norvane::testing::InfluxdInstalled()) {
        std::printf("sending: skipped, influxd is not installed (apt-get install influxdb)\n");
        fs::remove_all(dir);
        return 0;
    }
    norvane::testing::InfluxTestServer server;
    Require(server.start(), "influxd did not start:\n" + server.log());
    const std::string lines = (dir / "lines.txt").string();
    Require(RunChild({NORVANE_DECODE_PATH, "--influx", log}, lines).status == 0, "cannot write the line protocol");
    const std::string writeUrl = server.url() + "/write?db=norvane&precision=ns";
    const std::size_t batches = WriteCurlBatches(lines, dir, writeUrl);
    fs::remove(lines);
    const auto freshDatabase = [&] {
        server.execute("DROP DATABASE norvane");
        Require(server.execute("CREATE DATABASE norvane").status == 200, "cannot create the database");
    };
    const auto stored = [&] { return server.count("norvane") == static_cast<std::size_t>(beacons); };

    const auto postWithCurl = [&] {
        freshDatabase();
        const std::string codes = (dir / "codes.txt").string();
        const ChildResult c = RunChild({"/usr/bin/curl", "-K", (dir / "curl.conf").string()}, codes);
        std::ifstream answers(codes);
        std::string code;
        std::size_t written = 0;
        while (answers >> code)
            written += code == "204";
        Require(c.status == 0 && written == batches && stored(), "curl's posts were not all stored");
        return c;
    };
    const auto sendWithDecoder = [&](const std::string& program = NORVANE_DECODE_PATH) {
        freshDatabase();
        const ChildResult d = RunChild({program, "--influx-url", server.url(), log}, "/dev/null",
                                       (dir / "decode-err.txt").string());
        Require(d.status == 0 && stored(), "norvane-decode's points were not all stored");
        return d;
    };
    std::vector<double> curl, sent, sentPeak, baselineSent;
    for (int r = 0; r < serverRuns; ++r) {
        // Which goes first changes from run to run: the server may still be
        // busy with the database dropped before.
        ChildResult c, d;
        if (r % 2 == 0) {
            c = postWithCurl();
            d = sendWithDecoder();
        } else {
            d = sendWithDecoder();
            c = postWithCurl();
        }
        if (!baseline.empty())
            baselineSent.push_back(sendWithDecoder(baseline).seconds);
        curl.push_back(c.seconds);
        sent.push_back(d.seconds);
        sentPeak.push_back(d.peakBytes);
        std::printf("run %d: curl %.2f s, norvane-decode --influx-url %.2f s\n", r + 1, c.seconds, d.seconds);
        std::fflush(stdout);
    }
    // The queue: queued with the server away (the run ends after its final
    // tries, saying they wait), then drained by a run with nothing to read.
    const std::string empty = (dir / "empty.kss").string();
    std::ofstream{empty};
    std::vector<double> queuePeak, drain, drainPeak;
    for (int r = 0; r < serverRuns; ++r) {
        freshDatabase();
        server.stop();
        const std::string errPath = (dir / "queue-err.txt").string();
        const ChildResult q = RunChild({NORVANE_DECODE_PATH, "--influx-url", server.url(), log}, "/dev/null", errPath);
        Require(q.status == 1 && FileText(errPath).find(" " + std::to_string(beacons) + " wait for the next run") !=
                                     std::string::npos,
                "the points were not all queued:\n" + FileText(errPath));
        Require(server.start(), "influxd did not start again:\n" + server.log());
        const ChildResult d = RunChild({NORVANE_DECODE_PATH, "--influx-url", server.url(), empty}, "/dev/null", errPath);
        Require(d.status == 0 && stored(), "the queue was not drained:\n" + FileText(errPath));
        queuePeak.push_back(q.peakBytes);
        drain.push_back(d.seconds);
        drainPeak.push_back(d.peakBytes);
        std::printf("run %d: %d points queued (peak %.1f MB), drained in %.2f s (peak %.1f MB)\n", r + 1, beacons,
                    q.peakBytes / 1e6, d.seconds, d.peakBytes / 1e6);
        std::fflush(stdout);
    }
    std::printf("curl, %zu batches of up to %zu points: median %.2f s\n", batches, kBatchPoints, Median(curl));
    std::printf("norvane-decode --influx-url:       median %.2f s, peak %.1f MB; %.2f times curl's time\n",
                Median(sent), Median(sentPeak) / 1e6, Median(sent) / Median(curl));
    if (!baseline.empty())
        std::printf("baseline --influx-url:             median %.2f s; this build / baseline %.3f\n",
                    Median(baselineSent), Median(sent) / Median(baselineSent));
    std::printf("queue: %d points queued with the server away, peak %.1f MB; drained by the next run: median %.2f s, "
                "%.0f points/s, peak %.1f MB\n",
                beacons, Median(queuePeak) / 1e6, Median(drain), beacons / Median(drain), Median(drainPeak) / 1e6);
    server.stop();
    fs::remove_all(dir);
    return 0;
}
