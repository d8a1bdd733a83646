// Speed and memory of the command-line decoder on a saved answer of the
// network against the same frames as a line export: a million items, newest
// first as the service answers, each with every member the service gives and
// a station that changes every few dozen items. Every figure is the median of
// several runs, the two forms run in turn so both see the same machine.
// Beside time and memory: the longest wait between two looks at the read's
// monitor, which bounds how long the window takes to act on Esc.
//
//   answer_bench [--items N] [--runs N] [--keep DIR] [--baseline DECODER]
//
// --baseline runs another build of norvane-decode on the answer in turn with
// this one.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "child_output.h"
#include "decoder/field_table.h"
#include "decoder/kiss_reader.h"
#include "decoder/log_file_reader.h"
#include "samples/beacon_log.h"

namespace {

using norvane::bench::Median;
using norvane::bench::RunChild;

bool WriteFile(const std::string& path, const std::string& text)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    return f && std::fwrite(text.data(), 1, text.size(), f) == text.size() && std::fclose(f) == 0;
}

// Child mode: both files, written by a child so that the parent stays small
// (a spawned child's peak memory counts its parent's up to the exec).
int WriteForms(const std::string& answerPath, const std::string& exportPath, int items)
{
    static const char* const kStations[] = {"KB9JHU-EM69uf", "DL1ABC-JN58td", "OK1XYZ-JO70fc", "VK2ABC-QF56od",
                                            "JA1XYZ-PM95vq"};
    std::string answer = "[";
    std::string lines;
    answer.reserve(static_cast<std::size_t>(items) * 320);
    lines.reserve(static_cast<std::size_t>(items) * 140);
    const std::time_t first = 1609880889;  // 2021-01-05 21:08:09 UTC
    for (int n = items - 1; n >= 0; --n) {
        norvane::samples::BeaconContent beacon;
        beacon.timestamp = static_cast<std::uint32_t>(first + n);
        beacon.reboots = static_cast<std::uint16_t>(n / 1000);
        beacon.rssi = static_cast<std::int16_t>(-100 - n % 20);
        beacon.counters = {static_cast<std::uint16_t>(n), static_cast<std::uint16_t>(n * 3), 0, 0, 0, 0};
        const std::vector<std::uint8_t> frame = norvane::samples::BeaconFrame(beacon);
        std::string hex;
        for (std::size_t i = 1; i < frame.size(); ++i)
            hex += norvane::HexByte(frame[i]);
        const std::time_t at = first + n;
        std::tm utc{};
        gmtime_r(&at, &utc);
        char date[32], iso[32];
        std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S", &utc);
        std::strftime(iso, sizeof iso, "%Y-%m-%dT%H:%M:%SZ", &utc);
        char item[512];
        std::snprintf(item, sizeof item,
                      "%s\n  {\"norad_cat_id\": 99999, \"transmitter\": \"n3Ahk5XvLPvHU4XbABMCYk\", "
                      "\"app_source\": \"network\", \"schema\": \"\", \"decoded\": \"\", \"frame\": \"%s\", "
                      "\"observer\": \"%s\", \"timestamp\": \"%s\", \"version\": \"1.2.3\"}",
                      n == items - 1 ? "" : ",", hex.c_str(), kStations[n / 37 % 5], iso);
        answer += item;
        lines += std::string(date) + "|" + hex + "\n";
    }
    answer += "\n]\n";
    return WriteFile(answerPath, answer) && WriteFile(exportPath, lines) ? 0 : 1;
}

// Notes the longest time between two looks.
class WaitWatch : public norvane::ReadMonitor {
public:
    bool KeepReading(std::uint64_t, std::optional<std::uint64_t>) override
    {
        const auto now = std::chrono::steady_clock::now();
        longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
        return true;
    }
    double longestMs() const { return longest_; }

private:
    std::chrono::steady_clock::time_point last_ = std::chrono::steady_clock::now();
    double longest_ = 0;
};

// Child mode: one load of the file as the window loads it, printing the
// longest wait between two looks at the monitor in milliseconds.
int LongestWait(const char* path)
{
    norvane::TelemetryState state;
    norvane::WindowOps window;
    norvane::InitFieldTable(state, window);
    WaitWatch watch;
    if (!norvane::ReadLogFile(state, path, window, norvane::FileKinds::RegularOnly, &watch))
        return 1;
    std::printf("%.1f\n", watch.longestMs());
    return 0;
}

std::string SelfPath()
{
    char path[4096] = {};
    if (readlink("/proc/self/exe", path, sizeof path - 1) < 0)
        std::exit(1);
    return path;
}

double Megabytes(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const double size = static_cast<double>(std::ftell(f)) / 1e6;
    std::fclose(f);
    return size;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--write") == 0)
        return WriteForms(argv[2], argv[3], std::atoi(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], "--longest-wait") == 0)
        return LongestWait(argv[2]);

    int items = 1000000;
    int runs = 5;
    std::string keep;
    std::string baseline;
    if (!norvane::bench::ParseOptions(
            argc, argv, {{"--items", &items}, {"--runs", &runs}, {"--keep", &keep}, {"--baseline", &baseline}}))
        return 2;

    std::string dir = keep;
    if (dir.empty()) {
        char pattern[] = "/tmp/norvane-answer-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        dir = pattern;
    }
    const std::string answer = dir + "/answer.json";
    const std::string lines = dir + "/export.csv";
    if (RunChild({SelfPath(), "--write", answer, lines, std::to_string(items)}).status != 0) {
        std::fprintf(stderr, "cannot write the files in %s\n", dir.c_str());
        return 1;
    }
    std::printf("%d items: answer %.1f MB, export %.1f MB, in %s\n", items, Megabytes(answer), Megabytes(lines),
                dir.c_str());

    struct Runs {
        std::string label;
        std::vector<std::string> args;
        std::vector<double> seconds, cpu, peak;
    };
    std::vector<Runs> all;
    for (const char* output : {"CSV", "JSON Lines"}) {
        const bool json = std::strcmp(output, "CSV") != 0;
        const auto args = [&](const std::string& program, const std::string& file) {
            return json ? std::vector<std::string>{program, "--json", file} : std::vector<std::string>{program, file};
        };
        all.push_back({std::string("export, ") + output, args(NORVANE_DECODE_PATH, lines), {}, {}, {}});
        all.push_back({std::string("answer, ") + output, args(NORVANE_DECODE_PATH, answer), {}, {}, {}});
        if (!baseline.empty())
            all.push_back({std::string("answer, ") + output + ", baseline", args(baseline, answer), {}, {}, {}});
    }
    std::vector<double> exportWait, answerWait;
    for (int r = 0; r < runs; ++r) {
        for (auto [file, waits] : {std::pair{&lines, &exportWait}, {&answer, &answerWait}}) {
            norvane::bench::ChildOutput output;
            if (!norvane::bench::RunForOutput({SelfPath(), "--longest-wait", *file}, output))
                return 1;
            waits->push_back(std::atof(output.text.c_str()));
        }
        for (Runs& run : all) {
            const norvane::bench::ChildResult child = RunChild(run.args);
            if (child.status != 0) {
                std::fprintf(stderr, "%s failed with status %d\n", run.label.c_str(), child.status);
                return 1;
            }
            run.seconds.push_back(child.seconds);
            run.cpu.push_back(child.cpuSeconds);
            run.peak.push_back(child.peakBytes);
        }
    }

    std::printf("norvane-decode, medians of %d runs; goal: the answer within 1.5 times the export in time and "
                "memory\n",
                runs);
    const Runs* exported = nullptr;
    for (const Runs& run : all) {
        std::printf("  %-28s %6.3f s  (CPU %6.3f s)  peak memory %7.1f MB", run.label.c_str(), Median(run.seconds),
                    Median(run.cpu), Median(run.peak) / 1e6);
        if (run.label.starts_with("export"))
            exported = &run;
        else if (exported)
            std::printf("  / export: time %.2f  CPU %.2f  memory %.2f", Median(run.seconds) / Median(exported->seconds),
                        Median(run.cpu) / Median(exported->cpu), Median(run.peak) / Median(exported->peak));
        std::printf("\n");
    }

    std::printf("the read as the window reads it, longest wait between two looks at its monitor (goal: Esc acts "
                "within 100 ms): export %.1f ms, answer %.1f ms\n",
                Median(exportWait), Median(answerWait));

    if (keep.empty()) {
        std::remove(answer.c_str());
        std::remove(lines.c_str());
        rmdir(dir.c_str());
    }
    return 0;
}
