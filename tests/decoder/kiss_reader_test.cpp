// Reading log files: frame state, beacon test, frame log, failures and the
// window calls around a file.
#include <gtest/gtest.h>

#include "decoder/field_table.h"
#include "decoder/telemetry_state.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

// Fixture that loads byte logs through a scratch file and records every call the reader makes on
// the window.
class ReadKissFileTest : public ::testing::Test {
protected:
    void SetUp() override { InitFieldTable(state, window); }

    // Writes `log` to a file and reads it; the window's calls start afresh.
    void Load(const Bytes& log, const std::string& name = "pass.kss")
    {
        // Clearing first lets each Load's window calls be compared on their own.
        window.calls.clear();
        // The result converts to true only when the read succeeded, which these tests require.
        ASSERT_TRUE(ReadKissFile(state, dir.write(name, log), window)) << name;
    }

    std::vector<double> Timestamps() const
    {
        // Values[1] is each record's own timestamp field, so the returned list names which beacons
        // were decoded, in record order.
        std::vector<double> out;
        for (std::int32_t n = 1; n <= state.RecordCount; ++n)
            out.push_back(state.record(n).Values[1]);
        return out;
    }

    ScratchDir dir;
    TelemetryState state;
    RecordingWindow window;
};

TEST_F(ReadKissFileTest, NoFrameGivesNoRecordButStillSelectsAndRefreshes)
{
    for (const auto& [name, log] : std::vector<std::pair<std::string, Bytes>>{
             {"empty file", {}}, {"no FEND", Text("2017-07-11 12:34:56 and no frame at all")}}) {
        Load(log);
        EXPECT_EQ(state.RecordCount, 0) << name;
        EXPECT_EQ(state.FrameLength, 0) << name;
        EXPECT_EQ(state.StampText, "") << name;
        EXPECT_EQ(window.calls, (std::vector<std::string>{"busy", "normal", "select 3", "refresh"})) << name;
    }
}

TEST_F(ReadKissFileTest, NoBeaconIsLostToSharedOrDoubledFends)
{
    const Bytes a = Beacon(1), b = Beacon(2);
    const struct {
        const char* name;
        Bytes log;
        std::vector<double> timestamps;
    } cases[] = {
        {"C0 A C0 B C0", Concat({{0xC0}, a, {0xC0}, b, {0xC0}}), {1, 2}},
        {"C0 C0 A C0", Concat({{0xC0, 0xC0}, a, {0xC0}}), {1}},
        {"55 C0 C0 A C0 C0 B C0", Concat({{0x55, 0xC0, 0xC0}, a, {0xC0, 0xC0}, b, {0xC0}}), {1, 2}},
        {"C0 A C0 B (no closing FEND)", Concat({{0xC0}, a, {0xC0}, b}), {1, 2}},
        {"A C0 B C0 (A before the first FEND)", Concat({a, {0xC0}, b, {0xC0}}), {2}},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty store, so the timestamps list only that case's beacons.
        InitFieldTable(state, window);
        Load(c.log);
        EXPECT_EQ(Timestamps(), c.timestamps) << c.name;
    }
}

TEST_F(ReadKissFileTest, EscapedBeaconIsStillABeacon)
{
    // Timestamp bytes C0 DB C0 DB are written as four escape pairs, 62 bytes in the file.
    const Bytes beacon = Beacon(0xDBC0DBC0);
    const Bytes log = Kiss({beacon});
    ASSERT_EQ(log.size(), 2 + 58 + 4u);
    Load(log);
    ASSERT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.record(1).Values[1], 3686849472.0);
    EXPECT_EQ(state.FrameLength, 58);
    // The log line holds the de-escaped length as three digits ("058"), then the hex of every byte
    // after the command byte.
    EXPECT_EQ(window.calls.at(1), "log 058 | " + Hex(beacon, 1));
}

TEST_F(ReadKissFileTest, OnlyFiftyEightBytesWithIdentifierThreeMakeABeacon)
{
    const Bytes beacon = Beacon(7);
    const struct {
        const char* name;
        Bytes frame;
        bool isBeacon;
    } cases[] = {
        {"58 bytes, byte 18 = 3", beacon, true},
        {"57 bytes", Bytes(beacon.begin(), beacon.end() - 1), false},
        {"59 bytes", Concat({beacon, {0x00}}), false},
        {"58 bytes, byte 18 = 2", Patched(beacon, {{17, 2}}), false},
        {"58 bytes, byte 18 = 0x33", Patched(beacon, {{17, 0x33}}), false},
        {"58 bytes, 59 with the escape of a DB", Patched(beacon, {{30, 0xDB}}), true},
    };
    for (const auto& c : cases) {
        InitFieldTable(state, window);
        Load(Kiss({c.frame}));
        EXPECT_EQ(state.RecordCount, c.isBeacon ? 1 : 0) << c.name;
        // Every frame updates the frame state, beacon or not.
        EXPECT_EQ(state.FrameLength, static_cast<std::int16_t>(c.frame.size())) << c.name;
        EXPECT_EQ(state.FrameHex, Hex(c.frame, 1)) << c.name;
        // rfind(..., 0) == 0 tests for the "log " prefix.
        const bool logged = std::any_of(window.calls.begin(), window.calls.end(),
                                        [](const std::string& call) { return call.rfind("log ", 0) == 0; });
        EXPECT_EQ(logged, c.isBeacon) << c.name << ": a frame log line only for a beacon";
    }
}

TEST_F(ReadKissFileTest, WindowCallsFollowTheFileInOrder)
{
    const Bytes first = Beacon(1), second = Beacon(2);
    // The stamp frame and the other station's frame add no window calls. Each beacon adds a log
    // line and then a title call, and the fixed "normal", "select 3", "refresh" close the file.
    Load(Kiss({samples::StampFrame("2017-07-11 12:34:56"), first,
               samples::OtherStationFrame("DL1ABC", "!4807.38N/01131.00E>"), second}));
    const std::string title = "title COM Health / Diagnostics";
    EXPECT_EQ(window.calls, (std::vector<std::string>{"busy", "log 058 | " + Hex(first, 1), title,
                                                      "log 058 | " + Hex(second, 1), title, "normal", "select 3",
                                                      "refresh"}));
    ASSERT_EQ(state.RecordCount, 2);
    // "log " + "058 | " (6 chars) + 114 hex digits, the 57 bytes after the command byte.
    EXPECT_EQ(window.calls[1].size(), std::string("log ").size() + 6 + 114);
}

TEST_F(ReadKissFileTest, FileThatCannotBeOpenedChangesNothing)
{
    Load(Kiss({samples::StampFrame("2017-07-11 12:34:56"), Beacon(5)}));
    // A copy taken before the failed opens, to show that none of them touches the store.
    const TelemetryState before = state;
    const struct {
        const char* name;
        std::string path;
        std::errc why;
    } cases[] = {
        {"missing file", dir.path("missing.kss"), std::errc::no_such_file_or_directory},
        {"a directory", dir.path(), std::errc::is_a_directory},
        {"inside a missing directory", dir.path("nowhere/pass.kss"), std::errc::no_such_file_or_directory},
    };
    for (const auto& c : cases) {
        window.calls.clear();
        const ReadResult result = ReadKissFile(state, c.path, window);
        EXPECT_EQ(result.end, ReadEnd::NotOpened) << c.name;
        EXPECT_EQ(result.error, std::make_error_code(c.why)) << c.name;
        // A failed open gets only "busy" and "normal": no "select 3" and no "refresh", unlike a
        // file with no frames.
        EXPECT_EQ(window.calls, (std::vector<std::string>{"busy", "normal"})) << c.name;
        EXPECT_EQ(state.RecordCount, before.RecordCount) << c.name;
        EXPECT_EQ(state.FrameHex, before.FrameHex) << c.name;
        EXPECT_EQ(state.FrameLength, before.FrameLength) << c.name;
        EXPECT_EQ(state.StampText, before.StampText) << c.name;
        EXPECT_EQ(state.FrameBytes, before.FrameBytes) << c.name;
    }
}

TEST(HexByteTest, TwoUpperCaseDigits)
{
    const std::pair<int, const char*> cases[] = {{0, "00"}, {5, "05"},   {10, "0A"},  {15, "0F"},
                                                 {16, "10"}, {171, "AB"}, {192, "C0"}, {255, "FF"}};
    // Values below 16 keep their leading zero, and letters are upper case.
    for (auto [byte, text] : cases)
        EXPECT_EQ(HexByte(byte), text) << byte;
}

TEST_F(ReadKissFileTest, FrameHexIsEveryByteAfterTheCommandByteInUpperCase)
{
    // Kiss escapes the C0 and DB on writing and the reader undoes it. FrameHex leaves out the
    // leading 00 command byte, while FrameLength counts all 7 bytes.
    Load(Kiss({{0x00, 0x0A, 0xAB, 0xFF, 0xC0, 0xDB, 0x01}}));
    EXPECT_EQ(state.FrameHex, "0AABFFC0DB01");
    EXPECT_EQ(state.FrameLength, 7);
}

TEST_F(ReadKissFileTest, FrameOfSixHundredBytesFillsAllOfFrameBytes)
{
    Bytes frame(600);
    // Byte i is (i * 7 + 1) truncated to 8 bits, so neighbouring positions differ and a shifted
    // copy would show.
    for (std::size_t i = 0; i < frame.size(); ++i)
        frame[i] = static_cast<std::uint8_t>(i * 7 + 1);
    frame[18] = 3;  // would be a COM identifier if length did not matter
    Load(Kiss({frame}));
    EXPECT_EQ(state.FrameLength, 600);
    EXPECT_EQ(state.FrameHex.size(), 2 * 599u);
    EXPECT_EQ(state.FrameHex, Hex(frame, 1));
    // FrameBytes is indexed from 1 and holds byte i of the frame at index i. The command byte at
    // index 0 is not compared.
    for (int i = 1; i <= kFrameBytesStored; ++i)
        ASSERT_EQ(state.FrameBytes[static_cast<std::size_t>(i)], frame[static_cast<std::size_t>(i)]) << "FrameBytes(" << i << ")";
    // 600 is not 58, so byte 18 being 3 makes no beacon.
    EXPECT_EQ(state.RecordCount, 0);

    // A shorter frame afterwards overwrites only its own share.
    Load(Kiss({{0x00, 0x11, 0x22}}));
    // Only indexes 1 and 2 are rewritten. Index 3 and beyond keep the 600-byte frame's values.
    EXPECT_EQ(state.FrameBytes[1], 0x11);
    EXPECT_EQ(state.FrameBytes[2], 0x22);
    EXPECT_EQ(state.FrameBytes[3], frame[3]);
    EXPECT_EQ(state.FrameBytes[512], frame[512]);
}

TEST_F(ReadKissFileTest, FramesLongerThanFrameLengthCanCountAreNeverBeacons)
{
    // 65594 = 65536 + 58: a length cut to 16 bits would read as 58.
    for (std::size_t size : {40000u, 65594u}) {
        Bytes frame = Beacon(9);
        frame.resize(size, 0x55);
        InitFieldTable(state, window);
        // The 57-byte frame sets FrameLength to 57 first. The long frame after it still updates
        // FrameBytes and FrameHex, as the checks below show, but leaves FrameLength at 57.
        Load(Kiss({Bytes(57, 0x00), frame}));
        EXPECT_EQ(state.RecordCount, 0) << size;
        EXPECT_EQ(state.FrameLength, 57) << size << ": FrameLength keeps the count it can hold";
        EXPECT_EQ(state.FrameBytes[17], 3) << size;
        EXPECT_EQ(state.FrameBytes[512], 0x55) << size;
        // Only the first 114 hex digits are compared: the 57 bytes after the command byte.
        EXPECT_EQ(state.FrameHex.compare(0, 114, Hex(frame, 1).substr(0, 114)), 0) << size;
    }
    // The reader goes on with the next frame.
    Load(Kiss({Bytes(40000, 0x41), Beacon(10)}));
    ASSERT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.record(1).Values[1], 10);
}

}  // namespace
}  // namespace norvane::testing
