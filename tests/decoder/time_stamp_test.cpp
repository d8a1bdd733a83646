// Which frames are receive time stamps, and which stamp a beacon takes.
#include <gtest/gtest.h>

#include "decoder/field_table.h"
#include "decoder/telemetry_state.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

const std::string kEarlier = "2000-01-01 00:00:00";

struct StampCase {
    const char* name;
    Bytes frame;  // command byte included
    bool isStamp;
};

Bytes Stamp(const std::string& text) { return samples::StampFrame(text); }

class StampTest : public ::testing::Test {
protected:
    void SetUp() override { InitFieldTable(state, window); }
    void Load(const Bytes& log, const std::string& name = "pass.kss")
    {
        ASSERT_TRUE(ReadKissFile(state, dir.write(name, log), window)) << name;
    }

    ScratchDir dir;
    TelemetryState state;
    WindowOps window;
};

TEST_F(StampTest, StampShapeDecidesNotTheDigits201)
{
    Bytes beaconHolding201 = Patched(Beacon(0), {{18, '2'}, {19, '0'}, {20, '1'}});
    const std::vector<StampCase> cases{
        {"2017 with dashes", Stamp("2017-07-11 12:34:56"), true},
        {"2024 with dashes", Stamp("2024-03-05 01:02:03"), true},
        {"2030 with T", Stamp("2030-12-31T23:59:59"), true},
        {"dots, day first", Stamp("11.07.2017 12:34:56"), true},
        {"slashes", Stamp("2017/07/11 12:34:56"), true},
        {"slashes and T", Stamp("07/11/2017T12:34:56"), true},
        {"longer text after the time", Stamp("2017-07-11 12:34:56.250 UTC"), true},
        {"any command byte", Concat({{0x32}, Text("2019-01-02 03:04:05")}), true},
        {"18 characters", Stamp("2017-07-11 12:34:5"), false},
        {"no seconds", Stamp("2017-07-11 12:34"), false},
        {"seven date digits", Stamp("2017-7-1-1 12:34:56"), false},
        {"nine date digits", Stamp("201707-111 12:34:56"), false},
        {"underscore in the date", Stamp("2017_07_11 12:34:56"), false},
        {"underscore before the time", Stamp("2017-07-11_12:34:56"), false},
        {"dashes in the time", Stamp("2017-07-11 12-34-56"), false},
        {"letter in the time", Stamp("2017-07-11 1a:34:56"), false},
        {"stamp in the command byte's place", Text("2017-07-11 12:34:56"), false},
        {"blank before the stamp", Stamp(" 2017-07-11 12:34:56"), false},
        {"other station's text holding 201",
         samples::OtherStationFrame("DL1ABC", "2017-07-11 12:34:56 heard 201 stations"), false},
        {"beacon holding 201", beaconHolding201, false},
    };
    for (const auto& c : cases) {
        Load(Kiss({Stamp(kEarlier), c.frame}));
        const std::string text(c.frame.begin() + 1, c.frame.end());
        EXPECT_EQ(state.StampText, c.isStamp ? text : kEarlier) << c.name;
    }
}

TEST_F(StampTest, BeaconHolding201KeepsTheStampBeforeIt)
{
    const Bytes beacon = Patched(Beacon(0), {{18, '2'}, {19, '0'}, {20, '1'}});
    Load(Kiss({Stamp("2024-03-05 01:02:03"), beacon}));
    ASSERT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.record(1).RxTime, "2024-03-05 01:02:03");
    EXPECT_EQ(state.record(1).Values[1], 0x00313032);
}

TEST_F(StampTest, RxTimeIsTheFirstNineteenCharactersOfTheStamp)
{
    Load(Kiss({Beacon(1), Stamp("2017-07-11 12:34:56.250 UTC+0000"), Beacon(2), Stamp("2017-07-11 12:35:06"),
               Beacon(3), Beacon(4)}));
    ASSERT_EQ(state.RecordCount, 4);
    EXPECT_EQ(state.record(1).RxTime, "") << "no stamp seen yet in this run";
    EXPECT_EQ(state.record(2).RxTime, "2017-07-11 12:34:56");
    EXPECT_EQ(state.record(3).RxTime, "2017-07-11 12:35:06");
    EXPECT_EQ(state.record(4).RxTime, "2017-07-11 12:35:06") << "a stamp holds until the next one";
    EXPECT_EQ(state.StampText, "2017-07-11 12:35:06");
}

TEST_F(StampTest, StampCarriesOverToTheNextFileAndTheNextLoad)
{
    Load(Kiss({Stamp("2017-07-11 12:34:56"), Beacon(1)}), "a.kss");
    Load(Kiss({Beacon(2)}), "b.kss");
    ASSERT_EQ(state.RecordCount, 2);
    EXPECT_EQ(state.record(2).RxTime, "2017-07-11 12:34:56") << "next file of the same load";

    InitFieldTable(state, window);
    Load(Kiss({Beacon(3)}), "c.kss");
    ASSERT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.record(1).RxTime, "2017-07-11 12:34:56") << "next load";
}

}  // namespace
}  // namespace norvane::testing
