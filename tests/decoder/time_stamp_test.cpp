// Which frames are receive time stamps, and which stamp a beacon takes.
#include <gtest/gtest.h>

#include "decoder/field_table.h"
#include "decoder/telemetry_state.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

// kEarlier is loaded just before each case frame. If that frame is no stamp, StampText stays
// kEarlier.
const std::string kEarlier = "2000-01-01 00:00:00";

struct StampCase {
    const char* name;
    // The first byte is the command byte; the stamp text starts after it.
    Bytes frame;  // command byte included
    bool isStamp;
};

Bytes Stamp(const std::string& text) { return samples::StampFrame(text); }

class StampTest : public ::testing::Test {
protected:
    void SetUp() override { InitFieldTable(state, window); }
    // Each Load adds to the same state, since SetUp empties it only once per test.
    void Load(const Bytes& log, const std::string& name = "pass.kss")
    {
        ASSERT_TRUE(ReadKissFile(state, dir.write(name, log), window)) << name;
    }

    ScratchDir dir;
    TelemetryState state;
    WindowOps window;
};

// A frame is a stamp when, after a command byte of any value, it holds a date of eight digits with
// dashes, dots or slashes. A blank or T follows, then hh:mm:ss with colons, and any text after
// that is allowed. In the plain-text case the leading '2' is taken as the command byte, which
// leaves only 18 characters. The digits 201 decide nothing.
TEST_F(StampTest, StampShapeDecidesNotTheDigits201)
{
    // Bytes 18 to 20 become '2', '0', '1' (0x32, 0x30, 0x31). The next test reads them back
    // little-endian as Values[1] = 0x00313032.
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

// A fresh state has no stamp, so beacon 1 gets an empty RxTime. After that, each beacon takes the
// first 19 characters of the latest stamp.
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

// The stamp outlives both a file change and InitFieldTable, which empties the records but keeps
// StampText.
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

// A stamp frame as some ground stations write it: command byte 0x09, then
// milliseconds since 1970 UTC, big-endian.
Bytes BinaryStamp(std::uint64_t milliseconds, std::size_t length = 9)
{
    Bytes frame{0x09};
    // The eight bytes go out most significant first. resize then pads with zeros or cuts to
    // `length`, which makes the 8-byte and 10-byte frames.
    for (int shift = 56; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(milliseconds >> shift));
    frame.resize(length, 0x00);
    return frame;
}

// A stamp beyond the four-digit years is still a stamp: the beacons after it
// have no receive time until the next good stamp, rather than an earlier one.
TEST_F(StampTest, BinaryStampsAreStampsOfNineBytesAndGiveTheirTimeWithinTheFourDigitYears)
{
    // notAStamp means the frame is not taken as a stamp, so kEarlier remains. unknown means it is
    // a stamp whose time falls outside the four-digit years, so StampText is empty.
    // 253402300800000 is one millisecond past the last moment of 9999. C0 and DB are the KISS
    // frame-end and escape bytes, so the frame must be unescaped before its nine bytes are judged.
    const std::string notAStamp = kEarlier;
    const std::string unknown;
    const struct {
        const char* name;
        Bytes frame;
        std::string stampText;
    } cases[] = {
        {"a real file's first stamp", BinaryStamp(1797164026932), "2026-12-13 12:13:46.932"},
        {"the first moment of 1970", BinaryStamp(0), "1970-01-01 00:00:00.000"},
        {"the last moment of 9999", BinaryStamp(253402300799999), "9999-12-31 23:59:59.999"},
        {"a leap day", BinaryStamp(951782400123), "2000-02-29 00:00:00.123"},
        {"bytes that need escapes (C0, DB)", BinaryStamp(0x0000C0DB00DBC0C0), "8689-06-30 21:19:32.544"},
        {"the year 10000", BinaryStamp(253402300800000), unknown},
        {"2^63 - 1", BinaryStamp(0x7FFFFFFFFFFFFFFF), unknown},
        {"2^63", BinaryStamp(0x8000000000000000), unknown},
        {"all bits set", BinaryStamp(0xFFFFFFFFFFFFFFFF), unknown},
        {"8 bytes", BinaryStamp(1797164026932, 8), notAStamp},
        {"10 bytes", BinaryStamp(1797164026932, 10), notAStamp},
        {"command byte 0x19", Patched(BinaryStamp(1797164026932), {{0, 0x19}}), notAStamp},
        {"command byte 0x00", Patched(BinaryStamp(1797164026932), {{0, 0x00}}), notAStamp},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        // The state keeps growing across cases, so record(RecordCount) is this case's beacon. Its
        // RxTime is the stamp without the milliseconds, or empty.
        Load(Kiss({Stamp(kEarlier), c.frame, Beacon(static_cast<std::uint32_t>(i))}));
        EXPECT_EQ(state.StampText, c.stampText) << c.name;
        EXPECT_EQ(state.record(state.RecordCount).RxTime, c.stampText.substr(0, 19)) << c.name;
    }
}

// 1797164030000 is 3068 ms after 1797164026932: 12:13:46.932 plus 3.068 s gives 12:13:50. Each
// out-of-range stamp clears the time until a good stamp comes.
TEST_F(StampTest, AStampBeyondTheYear9999LeavesTheTimeUnknownUntilTheNextStamp)
{
    Load(Kiss({BinaryStamp(1797164026932), Beacon(1), BinaryStamp(0xFFFFFFFFFFFFFFFF), Beacon(2), Beacon(3),
               BinaryStamp(253402300800000), Beacon(4), BinaryStamp(1797164030000), Beacon(5)}));
    const std::vector<std::string> rxTimes{"2026-12-13 12:13:46", "", "", "", "2026-12-13 12:13:50"};
    ASSERT_EQ(state.RecordCount, 5);
    for (int n = 1; n <= 5; ++n)
        EXPECT_EQ(state.record(n).RxTime, rxTimes[static_cast<std::size_t>(n - 1)]) << "record " << n;
}

// Stamps apply in file order, and records are not sorted by time. Beacon 4 keeps a.kss's last
// time, 12:13:50. 1797160000000 is 4026932 ms (1:07:06.932) before 12:13:46.932, giving 11:06:40.
TEST_F(StampTest, BinaryAndTextStampsFollowOneAnotherInFileOrder)
{
    Load(Kiss({BinaryStamp(1797164026932), Beacon(1), Stamp("2017-07-11 12:34:56"), Beacon(2),
               BinaryStamp(1797164030000), Beacon(3)}),
         "a.kss");
    // Appended runs of a recorder: the stamps of the second run go back in time.
    Load(Kiss({Beacon(4), BinaryStamp(1797160000000), Beacon(5), BinaryStamp(1797164026932), Beacon(6)}), "b.kss");

    const std::vector<std::string> rxTimes{"2026-12-13 12:13:46", "2017-07-11 12:34:56", "2026-12-13 12:13:50",
                                           "2026-12-13 12:13:50", "2026-12-13 11:06:40", "2026-12-13 12:13:46"};
    ASSERT_EQ(state.RecordCount, 6);
    for (int n = 1; n <= 6; ++n) {
        EXPECT_EQ(state.record(n).RxTime, rxTimes[static_cast<std::size_t>(n - 1)]) << "record " << n;
        EXPECT_EQ(state.record(n).Values[1], n) << "records stay in file order";
    }
}

}  // namespace
}  // namespace norvane::testing
