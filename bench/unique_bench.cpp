// Counting each beacon once with the command-line decoder, against the plain
// decode of the same log, in CSV and in JSON Lines, on the two loads that
// bound its cost: a log of distinct beacons (a stamp before every 50th), the
// most the copy check ever has to hold, and one beacon heard over and over,
// the most copies of one beacon it ever has to note. The four runs of a log
// take turns, so that all see the same machine; every figure is the median
// of the runs, with wall time, the child's CPU time and its peak memory.
//
//   unique_bench [--distinct N] [--copies N] [--runs N] [--keep DIR]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

#include "child_output.h"
#include "samples/beacon_log.h"

namespace {

using norvane::bench::Median;
using norvane::bench::RunChild;

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& log)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    return f && std::fwrite(log.data(), 1, log.size(), f) == log.size() && std::fclose(f) == 0;
}

// Child mode, so that this process stays small (a spawned child's peak
// memory counts its parent's up to the exec).
int WriteLogs(const std::string& distinctPath, int distinct, const std::string& copiesPath, int copies)
{
    return WriteBytes(distinctPath, norvane::samples::SamplePass(distinct, 50, 7)) &&
                   WriteBytes(copiesPath, norvane::samples::OneBeaconRepeated(copies))
               ? 0
               : 1;
}

std::string SelfPath()
{
    char path[4096] = {};
    if (readlink("/proc/self/exe", path, sizeof path - 1) < 0)
        std::exit(1);
    return path;
}

struct Runs {
    std::vector<std::string> args;
    std::vector<double> seconds, cpu, peak;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 6 && std::string(argv[1]) == "--write")
        return WriteLogs(argv[2], std::atoi(argv[3]), argv[4], std::atoi(argv[5]));

    int distinct = 5000000;
    int copies = 400000;
    int runs = 5;
    std::string keep;
    if (!norvane::bench::ParseOptions(
            argc, argv, {{"--distinct", &distinct}, {"--copies", &copies}, {"--runs", &runs}, {"--keep", &keep}}))
        return 2;
    std::string dir = keep;
    if (dir.empty()) {
        char pattern[] = "/tmp/norvane-unique-bench-XXXXXX";
        if (!mkdtemp(pattern))
            return 1;
        dir = pattern;
    }
    const std::string distinctPath = dir + "/distinct.kss";
    const std::string copiesPath = dir + "/copies.kss";
    if (RunChild({SelfPath(), "--write", distinctPath, std::to_string(distinct), copiesPath, std::to_string(copies)})
            .status != 0) {
        std::fprintf(stderr, "cannot write the logs in %s\n", dir.c_str());
        return 1;
    }

    const struct {
        std::string label;
        const std::string& path;
    } logs[] = {{std::to_string(distinct) + " distinct beacons", distinctPath},
                {"one beacon " + std::to_string(copies) + " times", copiesPath}};
    // Per log: plain CSV, --unique CSV, plain JSON, --unique JSON.
    std::vector<Runs> all;
    for (const auto& log : logs)
        for (const bool json : {false, true})
            for (const bool unique : {false, true}) {
                Runs run;
                run.args = {NORVANE_DECODE_PATH};
                if (unique)
                    run.args.push_back("--unique");
                if (json)
                    run.args.push_back("--json");
                run.args.push_back(log.path);
                all.push_back(run);
            }
    for (int r = 0; r < runs; ++r) {
        for (Runs& run : all) {
            const norvane::bench::ChildResult child = RunChild(run.args);
            if (child.status != 0) {
                std::fprintf(stderr, "%s failed with status %d\n", run.args.back().c_str(), child.status);
                return 1;
            }
            run.seconds.push_back(child.seconds);
            run.cpu.push_back(child.cpuSeconds);
            run.peak.push_back(child.peakBytes);
        }
    }

    std::printf("norvane-decode to /dev/null, medians of %d runs; goal: --unique within 1.3 times the plain decode\n",
                runs);
    for (std::size_t l = 0; l < std::size(logs); ++l) {
        std::printf("%s:\n", logs[l].label.c_str());
        for (std::size_t f = 0; f < 2; ++f) {
            const Runs& plain = all[l * 4 + f * 2];
            const Runs& unique = all[l * 4 + f * 2 + 1];
            const char* format = f == 0 ? "CSV " : "JSON";
            const auto show = [&](const char* what, const Runs& run) {
                std::printf("  %s %-9s %7.3f s  (CPU %7.3f s)  peak memory %8.1f MB\n", format, what,
                            Median(run.seconds), Median(run.cpu), Median(run.peak) / 1e6);
            };
            show("plain", plain);
            show("--unique", unique);
            std::printf("  %s --unique / plain: wall %.2f  CPU %.2f  memory %.2f\n", format,
                        Median(unique.seconds) / Median(plain.seconds), Median(unique.cpu) / Median(plain.cpu),
                        Median(unique.peak) / Median(plain.peak));
        }
    }

    if (keep.empty()) {
        std::remove(distinctPath.c_str());
        std::remove(copiesPath.c_str());
        rmdir(dir.c_str());
    }
    return 0;
}
