// Speed and memory of the reader and of the command-line decoder on a log of
// one million beacons: a stamp frame before every 50th beacon and a frame of
// another station now and then. Every figure is the median of several runs.
// Plain loads and loads that count each beacon once run side by side; every
// beacon of the log is distinct, the most the copy check ever has to hold.
// A second log holds one beacon heard many times, the most copies of one
// beacon the check ever has to note. (norvane-decode --unique: unique_bench.)
//
//   decode_bench [--beacons N] [--copies N] [--runs N] [--keep FILE] [--baseline DECODER]
//
// --baseline runs another build of norvane-decode in turn with this one, so
// that the two are compared on the same machine at the same time.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <vector>

#include "child_output.h"
#include "decoder/field_table.h"
#include "decoder/huge_pages.h"
#include "decoder/log_file_reader.h"
#include "samples/beacon_log.h"

namespace {

using Clock = std::chrono::steady_clock;
using norvane::bench::ChildResult;
using norvane::bench::Median;
using norvane::bench::RunChild;
using norvane::bench::Seconds;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
}

// Child mode: one read of the file, so that the parent sees the reader's
// peak memory on its own.
int ReadOnce(const char* path, bool unique)
{
    norvane::TelemetryState state;
    state.Records.setBlockHint(norvane::AdviseHugePages);  // as norvane-decode does
    state.Copies.setTableHint(norvane::AdviseHugePages);
    state.CountEachBeaconOnce = unique;
    norvane::WindowOps window;
    norvane::InitFieldTable(state, window);
    if (!norvane::ReadLogFile(state, path, window))
        return 1;
    std::printf("%d\n", state.RecordCount);
    return 0;
}

bool WriteBytes(const char* path, const std::vector<std::uint8_t>& log)
{
    std::FILE* f = std::fopen(path, "wb");
    return f && std::fwrite(log.data(), 1, log.size(), f) == log.size() && std::fclose(f) == 0;
}

int WriteLog(const char* path, int beacons) { return WriteBytes(path, norvane::samples::SamplePass(beacons, 50, 7)) ? 0 : 1; }

int WriteCopies(const char* path, int copies)
{
    return WriteBytes(path, norvane::samples::OneBeaconRepeated(copies)) ? 0 : 1;
}

std::string TempPath()
{
    char pattern[] = "/tmp/norvane-bench-XXXXXX";
    const int fd = mkstemp(pattern);
    if (fd < 0)
        std::exit(1);
    close(fd);
    return pattern;
}

double MegabytesOf(const std::string& path)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        std::exit(1);
    std::fseek(f, 0, SEEK_END);
    const double size = static_cast<double>(std::ftell(f)) / 1e6;
    std::fclose(f);
    return size;
}
std::string SelfPath()
{
    char path[4096] = {};
    if (readlink("/proc/self/exe", path, sizeof path - 1) < 0)
        std::exit(1);
    return path;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--read-once") == 0)
        return ReadOnce(argv[2], false);
    if (argc == 3 && std::strcmp(argv[1], "--read-once-unique") == 0)
        return ReadOnce(argv[2], true);
    if (argc == 4 && std::strcmp(argv[1], "--write-log") == 0)
        return WriteLog(argv[2], std::atoi(argv[3]));
    if (argc == 4 && std::strcmp(argv[1], "--write-copies") == 0)
        return WriteCopies(argv[2], std::atoi(argv[3]));
    if (argc == 2 && std::strcmp(argv[1], "--idle") == 0)
        return 0;

    int beacons = 1000000;
    int copies = 400000;
    int runs = 5;
    std::string keep;
    std::string baseline;
    if (!norvane::bench::ParseOptions(argc, argv,
                                      {{"--beacons", &beacons},
                                       {"--copies", &copies},
                                       {"--runs", &runs},
                                       {"--keep", &keep},
                                       {"--baseline", &baseline}}))
        return 2;

    const std::string path = keep.empty() ? TempPath() : keep;
    const std::string copiesPath = TempPath();
    // Written by children, so that this process stays small (see below).
    if (RunChild({SelfPath(), "--write-log", path, std::to_string(beacons)}).status != 0 ||
        RunChild({SelfPath(), "--write-copies", copiesPath, std::to_string(copies)}).status != 0) {
        std::fprintf(stderr, "cannot write %s or %s\n", path.c_str(), copiesPath.c_str());
        return 1;
    }
    const double megabytes = MegabytesOf(path);
    std::printf("log: %d beacons, %.1f MB, %s\n", beacons, megabytes, path.c_str());
    std::printf("log of copies: one beacon %d times, %.1f MB\n", copies, MegabytesOf(copiesPath));

    // Separate processes first, while this one is still small: a spawned
    // child's peak memory counts its parent's memory up to the exec.
    const std::string selfPath = SelfPath();
    std::vector<double> idlePeak, readPeak, uniquePeak;
    // Each decoder (this build, then the baseline) with CSV, JSON Lines, each
    // counting each beacon once, and line protocol; unique_bench sets
    // --unique beside the plain decode on more loads.
    struct DecoderRuns {
        std::string label;
        std::vector<std::string> args;
        std::vector<double> seconds, cpu, peak;
        std::size_t plain = 0;  // the run it is compared with
        const char* ratio = nullptr;
    };
    std::vector<DecoderRuns> decoders;
    for (const auto& [label, program] : {std::pair<std::string, std::string>{"norvane-decode", NORVANE_DECODE_PATH},
                                         std::pair<std::string, std::string>{"baseline", baseline}}) {
        if (program.empty())
            continue;
        const std::size_t csv = decoders.size();
        decoders.push_back({label + ", CSV to /dev/null:        ", {program, path}, {}, {}, {}});
        decoders.push_back({label + ", JSON Lines to /dev/null: ", {program, "--json", path}, {}, {}, {}, csv, "JSON/CSV"});
        decoders.push_back({label + ", CSV --unique:            ", {program, "--unique", path}, {}, {}, {}, csv, "vs CSV"});
        decoders.push_back({label + ", JSON Lines --unique:     ", {program, "--json", "--unique", path}, {}, {}, {}, csv,
                            "vs CSV"});
        decoders.push_back({label + ", line protocol:           ", {program, "--influx", path}, {}, {}, {}, csv, "vs CSV"});
    }
    // With a baseline, each form of this build beside the same form of the baseline.
    const std::size_t forms = baseline.empty() ? 0 : decoders.size() / 2;
    for (int r = 0; r < runs; ++r) {
        idlePeak.push_back(RunChild({selfPath, "--idle"}).peakBytes);
        readPeak.push_back(RunChild({selfPath, "--read-once", path}).peakBytes);
        uniquePeak.push_back(RunChild({selfPath, "--read-once-unique", path}).peakBytes);
        for (DecoderRuns& decoder : decoders) {
            const ChildResult cli = RunChild(decoder.args);
            if (cli.status != 0) {
                std::fprintf(stderr, "%s failed with status %d\n", decoder.args[0].c_str(), cli.status);
                return 1;
            }
            decoder.seconds.push_back(cli.seconds);
            decoder.cpu.push_back(cli.cpuSeconds);
            decoder.peak.push_back(cli.peakBytes);
        }
    }

    // The reader in this process: a load into an empty store, which grows the
    // store, then a second load after InitFieldTable, which refills the
    // entries that the first one left (as a second open command does). The
    // store of plain pages and the one that asks for huge pages (as
    // norvane-decode does) take turns, so both see the same machine.
    std::vector<double> freshWall, freshCpu, refillWall, refillCpu, plainWall, plainCpu, uniqueWall, uniqueCpu,
        indexBytes, copiesPlainWall, copiesPlainCpu, copiesOnceWall, copiesOnceCpu;
    for (int r = 0; r < runs; ++r) {
        norvane::WindowOps window;
        // The log of copies, read plain and counting each once, both on huge pages.
        for (const bool once : {false, true}) {
            norvane::TelemetryState state;
            state.Records.setBlockHint(norvane::AdviseHugePages);
            state.Copies.setTableHint(norvane::AdviseHugePages);
            state.CountEachBeaconOnce = once;
            norvane::InitFieldTable(state, window);
            const double cpuStart = CpuSeconds();
            const auto start = Clock::now();
            norvane::ReadLogFile(state, copiesPath, window);
            (once ? copiesOnceWall : copiesPlainWall).push_back(std::chrono::duration<double>(Clock::now() - start).count());
            (once ? copiesOnceCpu : copiesPlainCpu).push_back(CpuSeconds() - cpuStart);
            if (state.RecordCount != (once ? 1 : copies)) {
                std::fprintf(stderr, "the log of copies gave %d records\n", state.RecordCount);
                return 1;
            }
        }
        // The fresh load of the huge-page store below, counting each beacon once.
        {
            norvane::TelemetryState unique;
            unique.Records.setBlockHint(norvane::AdviseHugePages);
            unique.Copies.setTableHint(norvane::AdviseHugePages);  // as the program does
            unique.CountEachBeaconOnce = true;
            norvane::InitFieldTable(unique, window);
            const double cpuStart = CpuSeconds();
            const auto start = Clock::now();
            norvane::ReadLogFile(unique, path, window);
            uniqueWall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            uniqueCpu.push_back(CpuSeconds() - cpuStart);
            indexBytes.push_back(static_cast<double>(unique.Copies.BytesInUse()));
            if (unique.RecordCount != beacons) {
                std::fprintf(stderr, "unique load kept %d beacons, expected %d\n", unique.RecordCount, beacons);
                return 1;
            }
        }
        {
            norvane::TelemetryState plain;
            norvane::InitFieldTable(plain, window);
            const double cpuStart = CpuSeconds();
            const auto start = Clock::now();
            norvane::ReadLogFile(plain, path, window);
            plainWall.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            plainCpu.push_back(CpuSeconds() - cpuStart);
        }
        norvane::TelemetryState state;
        state.Records.setBlockHint(norvane::AdviseHugePages);
        for (int load = 0; load < 2; ++load) {
            norvane::InitFieldTable(state, window);
            const double cpuStart = CpuSeconds();
            const auto start = Clock::now();
            norvane::ReadLogFile(state, path, window);
            const double wall = std::chrono::duration<double>(Clock::now() - start).count();
            const double cpu = CpuSeconds() - cpuStart;
            (load == 0 ? freshWall : refillWall).push_back(wall);
            (load == 0 ? freshCpu : refillCpu).push_back(cpu);
            if (state.RecordCount != beacons) {
                std::fprintf(stderr, "reader found %d beacons, expected %d\n", state.RecordCount, beacons);
                return 1;
            }
        }
    }

    const double perBeacon = 1.0 / beacons;
    auto reader = [&](const char* what, double wall, double cpu) {
        std::printf("ReadLogFile, %s: %.3f s  %.1f MB/s  %.0f beacons/s  (CPU %.3f s: %.0f beacons/s)\n", what, wall,
                    megabytes / wall, beacons / wall, cpu, beacons / cpu);
    };
    std::printf("medians of %d runs; goals: reader >= 2000000 beacons/s; norvane-decode: CSV < 0.5 s, JSON Lines <= 2x "
                "CSV, peak memory < 64 MB\n",
                runs);
    reader("empty store, plain pages", Median(plainWall), Median(plainCpu));
    reader("empty store, huge pages ", Median(freshWall), Median(freshCpu));
    reader("refilled                ", Median(refillWall), Median(refillCpu));
    std::printf("  peak memory of one load: %.1f MB  %.0f bytes/beacon  (an idle process: %.1f MB)\n",
                Median(readPeak) / 1e6, Median(readPeak) * perBeacon, Median(idlePeak) / 1e6);
    reader("counting each once      ", Median(uniqueWall), Median(uniqueCpu));
    std::printf("  counting each once / plain (huge pages), goal <= 1.3: wall %.2f  CPU %.2f\n",
                Median(uniqueWall) / Median(freshWall), Median(uniqueCpu) / Median(freshCpu));
    std::printf("  copy index: %.1f bytes/distinct beacon (goal < 64); peak memory of one load: %.1f MB  %.0f "
                "bytes/beacon, %.0f more than plain\n",
                Median(indexBytes) * perBeacon, Median(uniquePeak) / 1e6, Median(uniquePeak) * perBeacon,
                (Median(uniquePeak) - Median(readPeak)) * perBeacon);
    std::printf("ReadLogFile, one beacon %d times: plain %.3f s (CPU %.3f s), counting each once %.3f s (CPU %.3f s)\n"
                "  counting each once / plain, goal <= 1.3: wall %.2f  CPU %.2f\n",
                copies, Median(copiesPlainWall), Median(copiesPlainCpu), Median(copiesOnceWall), Median(copiesOnceCpu),
                Median(copiesOnceWall) / Median(copiesPlainWall), Median(copiesOnceCpu) / Median(copiesPlainCpu));
    for (std::size_t d = 0; d < decoders.size(); ++d) {
        const DecoderRuns& decoder = decoders[d];
        std::printf("%s%.3f s  (CPU %.3f s)  peak memory %.1f MB", decoder.label.c_str(), Median(decoder.seconds),
                    Median(decoder.cpu), Median(decoder.peak) / 1e6);
        if (decoder.ratio)
            std::printf("  %s: wall %.2f  CPU %.2f", decoder.ratio,
                        Median(decoder.seconds) / Median(decoders[decoder.plain].seconds),
                        Median(decoder.cpu) / Median(decoders[decoder.plain].cpu));
        std::printf("\n");
    }
    for (std::size_t f = 0; f < forms; ++f)
        std::printf("this build / baseline, %s wall %.3f  CPU %.3f\n", decoders[f].label.substr(16).c_str(),
                    Median(decoders[f].seconds) / Median(decoders[f + forms].seconds),
                    Median(decoders[f].cpu) / Median(decoders[f + forms].cpu));

    if (keep.empty())
        std::remove(path.c_str());
    std::remove(copiesPath.c_str());
    return 0;
}
