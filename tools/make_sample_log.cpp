// Writes a sample KISS log of one pass: make_sample_log FILE [BEACONS [STAMP_EVERY [SEED]]].
// The defaults write samples/pass.kss as it is in the repository.
#include <cstdio>
#include <cstdlib>

#include "beacon_log.h"

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 5) {
        std::fprintf(stderr, "usage: make_sample_log FILE [BEACONS [STAMP_EVERY [SEED]]]\n");
        return 2;
    }
    const int beacons = argc > 2 ? std::atoi(argv[2]) : 48;
    const int stampEvery = argc > 3 ? std::atoi(argv[3]) : 1;
    const unsigned seed = argc > 4 ? static_cast<unsigned>(std::strtoul(argv[4], nullptr, 10)) : 7;
    const auto log = norvane::samples::SamplePass(beacons, stampEvery, seed);
    std::FILE* f = std::fopen(argv[1], "wb");
    if (!f || std::fwrite(log.data(), 1, log.size(), f) != log.size() || std::fclose(f) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
