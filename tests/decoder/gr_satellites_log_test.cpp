// A KISS file written by the real gr-satellites (tests/decoder/data/, made by
// make_gr_satellites_log.sh): two appended runs, each frame after a binary
// stamp frame. expected.txt holds, per beacon, the stamp time and the beacon's
// own timestamp field as the script read them from the file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "decoder/field_table.h"
#include "decoder/log_file_reader.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

const std::string kData = std::string(NORVANE_SOURCE_DIR) + "/tests/decoder/data/";

struct Expected {
    std::string rxTime;
    double timestamp;
};

std::vector<Expected> ExpectedBeacons()
{
    std::ifstream in(kData + "gr_satellites_expected.txt");
    std::vector<Expected> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        const std::size_t bar = line.find('|');
        rows.push_back({line.substr(0, bar), std::stod(line.substr(bar + 1))});
    }
    return rows;
}

TEST(GrSatellitesLog, EveryBeaconIsDecodedWithTheReceiveTimeOfItsStamp)
{
    const std::vector<Expected> expected = ExpectedBeacons();
    ASSERT_GE(expected.size(), 10u) << "fixture missing or short";

    TelemetryState state;
    WindowOps window;
    InitFieldTable(state, window);
    ASSERT_TRUE(ReadLogFile(state, kData + "gr_satellites.kss", window));

    ASSERT_EQ(state.RecordCount, static_cast<int>(expected.size()));
    bool wentBack = false;
    for (int n = 1; n <= state.RecordCount; ++n) {
        const Expected& e = expected[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(state.record(n).RxTime, e.rxTime.substr(0, 19)) << "record " << n;
        EXPECT_EQ(state.record(n).Values[1], e.timestamp) << "record " << n;
        EXPECT_EQ(state.record(n).LinkPath, "NV0SAT -> CQ    ") << "record " << n;
        wentBack = wentBack || (n > 1 && e.rxTime < expected[static_cast<std::size_t>(n - 2)].rxTime);
    }
    EXPECT_TRUE(wentBack) << "the second, appended run starts earlier than the first ended";
    EXPECT_EQ(state.StampText, expected.back().rxTime) << "milliseconds are kept in the stamp text";
}

}  // namespace
}  // namespace norvane::testing
