// Writes a sample KISS log of one pass: make_sample_log FILE [BEACONS [STAMP_EVERY [SEED]]].
// The defaults write samples/pass.kss as it is in the repository.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "beacon_log.h"

namespace {

// The usage text goes to standard output for --help, and to standard error, with exit status 2,
// after a bad option or a wrong argument count.
constexpr const char* kUsage =
    "usage: make_sample_log [--] FILE [BEACONS [STAMP_EVERY [SEED]]]\n"
    "Writes a KISS log of one pass of BEACONS beacons (default 48), a receive\n"
    "time stamp before every STAMP_EVERY-th beacon (default 1), the values drawn\n"
    "from SEED (default 7).\n"
    "\n"
    "  --help     show this help and exit\n";

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args;
    // After "--", every argument, even one starting with '-', is positional, so a file named "-x"
    // can be written.
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!optionsDone && arg == "--") {
            optionsDone = true;
        } else if (!optionsDone && arg == "--help") {
            if (std::fputs(kUsage, stdout) < 0 || std::fflush(stdout) != 0) {
                std::fprintf(stderr, "make_sample_log: writing to standard output failed: %s\n", std::strerror(errno));
                return 1;
            }
            return 0;
        } else if (!optionsDone && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "make_sample_log: unknown option '%s'\n%s", arg.c_str(), kUsage);
            return 2;
        } else {
            args.push_back(arg);
        }
    }
    if (args.empty() || args.size() > 4) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Positional order is FILE, BEACONS, STAMP_EVERY, SEED, and a missing one takes its default.
    // So "make_sample_log out.kss 10" writes 10 beacons, a stamp before each, with seed 7.
    const int beacons = args.size() > 1 ? std::atoi(args[1].c_str()) : 48;
    const int stampEvery = args.size() > 2 ? std::atoi(args[2].c_str()) : 1;
    const unsigned seed = args.size() > 3 ? static_cast<unsigned>(std::strtoul(args[3].c_str(), nullptr, 10)) : 7;
    const auto log = norvane::samples::SamplePass(beacons, stampEvery, seed);
    std::FILE* f = std::fopen(args[0].c_str(), "wb");
    // fclose is checked too, because buffered bytes may only fail to reach the file when the
    // stream is closed.
    if (!f || std::fwrite(log.data(), 1, log.size(), f) != log.size() || std::fclose(f) != 0) {
        std::perror(args[0].c_str());
        return 1;
    }
    return 0;
}
