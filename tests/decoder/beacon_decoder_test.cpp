// Turning the beacon in FrameBytes into a record: values, link path, receive
// time, and the little-endian assembler behind the readers.
#include <gtest/gtest.h>

#include "decoder/beacon_decoder.h"
#include "decoder/field_table.h"
#include "decoder/telemetry_state.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

// Places a de-escaped frame in FrameBytes as the reader does.
void PutFrame(TelemetryState& state, const Bytes& frame)
{
    // FrameBytes[i] receives frame[i] from position 1 up, so field positions match in both.
    // Position 0 is not copied, and bytes beyond kFrameBytesStored are dropped.
    for (std::size_t i = 1; i < frame.size() && i <= kFrameBytesStored; ++i)
        state.FrameBytes[i] = frame[i];
}

// Decodes the frame now in place and returns the record it appended, which is the last one, as a
// reference into state.
const TelemetryRecord& DecodeOne(TelemetryState& state, const Bytes& frame)
{
    WindowOps window;
    PutFrame(state, frame);
    DecodeComBeacon(state, window);
    return state.record(state.RecordCount);
}

TEST(DecodeComBeaconTest, EveryFieldComesFromItsOwnBytes)
{
    // Distinct bytes everywhere, so that a field read from a neighbour's
    // bytes, with the wrong width or the wrong sign shows up.
    Bytes frame(58);
    // Because 37 is odd, p * 37 + 11 mod 256 differs at every position. Position 24 holds 899 mod
    // 256 = 131, read by field 3 as one unsigned byte, and position 25 holds 168, read by field 4.
    for (std::size_t p = 1; p < frame.size(); ++p)
        frame[p] = static_cast<std::uint8_t>(p * 37 + 11);
    // Position 17 is set to 3, which comes back as field 0.
    frame[17] = 3;
    const double expected[kBeaconFields] = {
        3,          351259301,         24121,      131,       168,   62157, 316.07500000000005,
        791.5250000000001, 1266.9750000000001, 104.025, 25663, -20855, -45,     -8,
        16925,      35943,             54961,      8443,      27205, 46223, 217,
        254,        35,                72,
    };
    TelemetryState state;
    const TelemetryRecord& record = DecodeOne(state, frame);
    for (int i = 0; i < kBeaconFields; ++i)
        EXPECT_EQ(record.Values[static_cast<std::size_t>(i)], expected[i]) << "field " << i;
    // Slots past the beacon's fields must stay zero.
    for (int i = kBeaconFields; i < kValueSlots; ++i)
        EXPECT_EQ(record.Values[static_cast<std::size_t>(i)], 0) << "spare slot " << i;
}

// Each case patches a few bytes of Beacon(0) and reads one field. For RSSI, 9C FF read lowest byte
// first is 0xFF9C, 65436, which is -100 as a signed 16-bit value.
TEST(DecodeComBeaconTest, ValueExamples)
{
    const struct {
        const char* name;
        std::vector<std::pair<int, std::uint8_t>> bytes;
        int field;
        double value;
    } cases[] = {
        {"timestamp 00 00 00 80", {{18, 0x00}, {19, 0x00}, {20, 0x00}, {21, 0x80}}, 1, 2147483648.0},
        {"timestamp FF FF FF FF", {{18, 0xFF}, {19, 0xFF}, {20, 0xFF}, {21, 0xFF}}, 1, 4294967295.0},
        {"timestamp 00 00 00 00", {{18, 0x00}, {19, 0x00}, {20, 0x00}, {21, 0x00}}, 1, 0},
        {"firmware 02 01", {{22, 0x02}, {23, 0x01}}, 2, 258},
        {"active COM FF is unsigned", {{24, 0xFF}}, 3, 255},
        {"reboots FF FF", {{26, 0xFF}, {27, 0xFF}}, 5, 65535},
        {"TX power refl D4 0D", {{28, 0xD4}, {29, 0x0D}}, 6, 20},
        {"TX power forw B4 0A", {{30, 0xB4}, {31, 0x0A}}, 7, 0},
        {"TX CW refl 00 00", {{32, 0x00}, {33, 0x00}}, 8, -68.5},
        {"TX CW forw FF FF", {{34, 0xFF}, {35, 0xFF}}, 9, 1569.875},
        {"RSSI 9C FF", {{36, 0x9C}, {37, 0xFF}}, 10, -100},
        {"RSSI FF 7F", {{36, 0xFF}, {37, 0x7F}}, 10, 32767},
        {"RSSI 00 80", {{36, 0x00}, {37, 0x80}}, 10, -32768},
        {"RSSI noise FF FF", {{38, 0xFF}, {39, 0xFF}}, 11, -1},
        {"MCU temp F6", {{40, 0xF6}}, 12, -10},
        {"MCU temp 7F", {{40, 0x7F}}, 12, 127},
        {"MCU temp 80", {{40, 0x80}}, 12, -128},
        {"PA temp FF", {{41, 0xFF}}, 13, -1},
        {"CS protocol errors 00 80 unsigned", {{52, 0x00}, {53, 0x80}}, 19, 32768},
        {"timeslot end FF is unsigned", {{57, 0xFF}}, 23, 255},
    };
    for (const auto& c : cases) {
        TelemetryState state;
        const TelemetryRecord& record = DecodeOne(state, Patched(Beacon(0), {c.bytes.begin(), c.bytes.end()}));
        EXPECT_EQ(record.Values[static_cast<std::size_t>(c.field)], c.value) << c.name;
    }
}

TEST(DecodeComBeaconTest, TxPowerScalingIsRawTimesStepMinusOffsetInDoubles)
{
    // 2731 * 0.025 - 68.5 is not -0.225 in binary arithmetic; the decoder
    // must give exactly what the two double operations give.
    TelemetryState state;
    // 2731 is 0x0AAB, so byte 28 gets AB and byte 29 gets 0A.
    const TelemetryRecord& record = DecodeOne(state, Patched(Beacon(0), {{28, 2731 & 0xFF}, {29, 2731 >> 8}}));
    EXPECT_EQ(record.Values[6], 2731 * 0.025 - 68.5);
    EXPECT_NE(record.Values[6], -0.225);
}

TEST(DecodeComBeaconTest, CallsignCharactersRoundHalvesToEven)
{
    // Each byte is halved, with halves rounded to even. 131 / 2 = 65.5 gives 66, 'B'. 133 / 2 =
    // 66.5 also gives 66. 135 gives 68, 'D', and 255 gives 128.
    const std::pair<std::uint8_t, char> cases[] = {
        {130, 'A'}, {131, 'B'}, {132, 'B'}, {133, 'B'}, {134, 'C'}, {135, 'D'}, {64, ' '}, {65, ' '}, {67, '"'},
        {1, '\0'},  {3, '\x02'}, {255, '\x80'},
    };
    for (auto [byte, character] : cases) {
        TelemetryState state;
        // Byte 8 starts the source callsign, which is shown first in LinkPath. Byte 1 starts the
        // destination, which is shown from position 10, after ' -> '.
        const TelemetryRecord& record = DecodeOne(state, Patched(Beacon(0), {{8, byte}, {1, byte}}));
        EXPECT_EQ(record.LinkPath[0], character) << "source byte " << int(byte);
        EXPECT_EQ(record.LinkPath[10], character) << "destination byte " << int(byte);
    }
}

TEST(DecodeComBeaconTest, LinkPathIsSourceArrowDestinationWithBlanksKept)
{
    TelemetryState state;
    // Source bytes 8 to 13 halve to 'AB1CDE', and destination bytes 1 to 6 halve to 'CQ' and four
    // blanks. Bytes 7 and 14, set to FF, do not appear in the text.
    const TelemetryRecord& record =
        DecodeOne(state, Patched(Beacon(0), {{1, 0x86}, {2, 0xA2}, {3, 0x40}, {4, 0x40}, {5, 0x40}, {6, 0x40},
                                             {8, 0x82}, {9, 0x84}, {10, 0x62}, {11, 0x86}, {12, 0x88}, {13, 0x8A},
                                             {7, 0xFF}, {14, 0xFF}}));
    EXPECT_EQ(record.LinkPath, "AB1CDE -> CQ    ");
}

TEST(DecodeComBeaconTest, AppendsOneRecordAndSetsThePacketTitle)
{
    TelemetryState state;
    RecordingWindow window;
    // This stamp is longer than 19 characters, and RxTime keeps its first 19, the date and time.
    state.StampText = "2017-07-11 12:34:56 and 30 chars";
    PutFrame(state, Beacon(11));
    DecodeComBeacon(state, window);
    PutFrame(state, Beacon(12));
    state.StampText = "";
    DecodeComBeacon(state, window);
    ASSERT_EQ(state.RecordCount, 2);
    EXPECT_EQ(state.record(1).Values[1], 11);
    EXPECT_EQ(state.record(1).RxTime, "2017-07-11 12:34:56");
    EXPECT_EQ(state.record(2).Values[1], 12);
    EXPECT_EQ(state.record(2).RxTime, "");
    // Each decode sets the window's title once, so two decodes record the same call twice.
    EXPECT_EQ(window.calls, (std::vector<std::string>(2, "title COM Health / Diagnostics")));
}

TEST(DecodeComBeaconTest, RefillingAnOldEntryReplacesItsFieldsAndTexts)
{
    TelemetryState state;
    WindowOps window;
    state.StampText = "2017-07-11 12:34:56";
    samples::BeaconContent content;
    content.source = "OLDSRC";
    content.timeslotEnd = 99;
    content.timestamp = 1;
    PutFrame(state, samples::BeaconFrame(content));
    DecodeComBeacon(state, window);

    // InitFieldTable makes the next decode fill record 1 again. Each value and text must then be
    // replaced wholly, even where the new one is shorter or zero.
    InitFieldTable(state, window);
    state.StampText = "short";
    content.source = "NEW";
    content.timeslotEnd = 0;
    content.timestamp = 2;
    PutFrame(state, samples::BeaconFrame(content));
    DecodeComBeacon(state, window);

    ASSERT_EQ(state.RecordCount, 1);
    const TelemetryRecord& record = state.record(1);
    EXPECT_EQ(record.Values[1], 2);
    EXPECT_EQ(record.Values[23], 0);
    EXPECT_EQ(record.LinkPath, "NEW    -> CQ    ");
    // 'short' comes back unchanged, with nothing of the earlier stamp after it.
    EXPECT_EQ(record.RxTime, "short");
}

TEST(ReadersTest, FixedWidthNumbersFromFrameBytes)
{
    TelemetryState state;
    const std::uint8_t bytes[] = {0x9C, 0xFF, 0x00, 0x80, 0xF6};
    for (std::size_t i = 0; i < std::size(bytes); ++i)
        state.FrameBytes[100 + i] = bytes[i];
    // Lowest byte first, 9C FF 00 80 is 0x8000FF9C. FF 00, read from position 101, is 0x00FF, 255,
    // a positive value.
    EXPECT_EQ(GetUInt32LE(state, 100), 0x8000FF9Cu);
    EXPECT_EQ(GetUInt16LE(state, 100), 65436);
    EXPECT_EQ(GetInt16LE(state, 100), -100);
    EXPECT_EQ(GetUInt16LE(state, 102), 32768);
    EXPECT_EQ(GetInt16LE(state, 102), -32768);
    EXPECT_EQ(GetInt16LE(state, 101), 255);
    EXPECT_EQ(GetInt8(state, 104), -10);
    EXPECT_EQ(GetInt8(state, 101), -1);
    EXPECT_EQ(GetInt8(state, 102), 0);
}

// The readers assemble their numbers on their own: they must give what
// BytesToNumber gives for the same bytes, for every 16-bit pattern and a
// spread of 32-bit ones.
TEST(ReadersTest, AgreeWithBytesToNumber)
{
    TelemetryState state;
    WindowOps window;
    // Writes v lowest byte first into positions 10 to 13, where the readers look.
    auto put = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            state.FrameBytes[static_cast<std::size_t>(10 + i)] = (v >> (8 * i)) & 0xFF;
    };
    for (std::uint32_t v = 0; v <= 0xFFFF; ++v) {
        put(v);
        const std::uint8_t two[] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
        // BytesToNumber counts positions from 1, so the range 1 to 2 covers both bytes of two.
        ASSERT_EQ(GetUInt16LE(state, 10), BytesToNumber(two, 1, 2, true, window)) << v;
        ASSERT_EQ(GetInt16LE(state, 10), BytesToNumber(two, 1, 2, false, window)) << v;
    }
    // v is 64-bit, so the loop ends past 0xFFFFFFFF instead of wrapping. The step of 0x10001 * 37
    // visits about 1,770 values.
    for (std::uint64_t v = 0; v <= 0xFFFFFFFFu; v += 0x10001 * 37) {
        put(static_cast<std::uint32_t>(v));
        const std::uint8_t four[] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                                     static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
        ASSERT_EQ(GetUInt32LE(state, 10), BytesToNumber(four, 1, 4, true, window)) << v;
    }
}

// A refused range gives -1 and sends the message to the window. A last of 0 or below reads to the
// end. A range past the end, or a first of 0, gives 0 without a message.
TEST(BytesToNumberTest, LittleEndianRangesAndRefusals)
{
    const std::string message = "info Start record can not be greater then End record...!";
    // In 'only the last byte carries the sign', 80 7F is 0x7F80: the high bit of the first byte
    // does not make it negative.
    const struct {
        const char* name;
        Bytes bytes;
        std::int32_t first, last;
        bool isUnsigned;
        double value;
        bool refused;
    } cases[] = {
        {"first 3, last 2", {1, 2, 3, 4}, 3, 2, true, -1, true},
        {"first below 0", {1, 2, 3, 4}, -1, 2, true, -1, true},
        {"last 0 reads to the end", {0x01, 0x02, 0x03}, 1, 0, true, 0x030201, false},
        {"last -5 reads to the end", {0x01, 0x02, 0x03}, 2, -5, true, 0x0302, false},
        {"last 0 and first past the end", {0x01, 0x02}, 3, 0, true, -1, true},
        {"single byte 200, signed", {200}, 1, 1, false, 200, false},
        {"single byte 200 inside a sequence", {1, 200, 3}, 2, 2, false, 200, false},
        {"inner range", {0x11, 0x22, 0x33}, 2, 3, true, 0x3322, false},
        {"FF FF signed", {0xFF, 0xFF}, 1, 2, false, -1, false},
        {"FF FF unsigned", {0xFF, 0xFF}, 1, 2, true, 65535, false},
        {"00 80 signed", {0x00, 0x80}, 1, 2, false, -32768, false},
        {"only the last byte carries the sign", {0x80, 0x7F}, 1, 2, false, 0x7F80, false},
        {"four bytes signed", {0xFE, 0xFF, 0xFF, 0xFF}, 1, 4, false, -2, false},
        {"eight bytes unsigned", {0, 0, 0, 0, 0, 0, 0, 0x80}, 1, 8, true, 9223372036854775808.0, false},
        {"last past the end gives 0", {1, 2, 3, 4}, 1, 5, true, 0, false},
        {"first 0 lies outside the positions", {1, 2, 3, 4}, 0, 2, true, 0, false},
    };
    for (const auto& c : cases) {
        RecordingWindow window;
        // A fresh RecordingWindow per case lets its calls be compared exactly: one message for a
        // refusal, none otherwise.
        EXPECT_EQ(BytesToNumber(c.bytes, c.first, c.last, c.isUnsigned, window), c.value) << c.name;
        EXPECT_EQ(window.calls, c.refused ? std::vector<std::string>{message} : std::vector<std::string>{})
            << c.name;
    }
}

}  // namespace
}  // namespace norvane::testing
