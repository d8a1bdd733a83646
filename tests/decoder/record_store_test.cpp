// The record store and the field table: emptying, refilling, no upper limit,
// and the captions and units handed to the window.
#include <stdexcept>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/field_table.h"
#include "decoder/telemetry_state.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

// Beacon ids run from `from` to `to` inclusive, one KISS frame each. The tests read each id back
// from Values[1].
Bytes BeaconsNumbered(std::uint32_t from, std::uint32_t to)
{
    Bytes log;
    for (std::uint32_t t = from; t <= to; ++t)
        samples::AppendKiss(log, Beacon(t));
    return log;
}

// Loads into one state add up: 700, then 8300 more, make 9000. Record n holds beacon n, so order
// holds across files and blocks.
TEST(RecordStoreTest, EveryBeaconOfALoadIsKeptPastAThousand)
{
    ScratchDir dir;
    TelemetryState state;
    WindowOps window;
    InitFieldTable(state, window);
    ASSERT_TRUE(ReadKissFile(state, dir.write("a.kss", BeaconsNumbered(1, 700)), window));
    // Far enough to cross from one block of the store into the next.
    ASSERT_TRUE(ReadKissFile(state, dir.write("b.kss", BeaconsNumbered(701, 9000)), window));
    ASSERT_EQ(state.RecordCount, 9000);
    for (std::int32_t n = 1; n <= state.RecordCount; ++n)
        ASSERT_EQ(state.record(n).Values[1], n) << "record " << n;
}

TEST(RecordStoreTest, GrowingNeverMovesEarlierRecords)
{
    RecordStore<TelemetryRecord> store;
    std::vector<std::size_t> hintedBlocks;
    // The hint is given each new block's address and size; only the size is kept here.
    store.setBlockHint([&](void*, std::size_t bytes) { hintedBlocks.push_back(bytes); });
    TelemetryRecord& first = store.emplace_back();
    first.Values[5] = 17;
    first.RxTime = "2017-07-11 12:34:56";
    // `first` plus 3 * kBlock records fill three blocks and open a fourth. So the hint runs 4
    // times.
    for (std::size_t i = 0; i < 3 * RecordStore<TelemetryRecord>::kBlock; ++i)
        store.emplace_back().Values[5] = i;
    EXPECT_EQ(&store[0], &first) << "a reference taken early stays valid";
    EXPECT_EQ(store[0].Values[5], 17);
    EXPECT_EQ(store[0].RxTime, "2017-07-11 12:34:56");
    // Index 0 is `first`, so index 3 * kBlock holds i = 3 * kBlock - 1.
    const std::size_t last = 3 * RecordStore<TelemetryRecord>::kBlock;
    EXPECT_EQ(store[last].Values[5], static_cast<double>(last - 1));

    EXPECT_EQ(hintedBlocks, std::vector<std::size_t>(4, RecordStore<TelemetryRecord>::kBlockBytes))
        << "the hint sees every new block once";

    // The copy has its own storage at another address, with the same values. Index kBlock + 1 sits
    // past a block edge and holds kBlock.
    const RecordStore<TelemetryRecord> copy = store;
    ASSERT_EQ(copy.size(), store.size());
    EXPECT_NE(&copy[0], &store[0]);
    EXPECT_EQ(copy[RecordStore<TelemetryRecord>::kBlock + 1].Values[5], static_cast<double>(RecordStore<TelemetryRecord>::kBlock));
}

// Slot 23 is the last beacon field. Past kBeaconFields, reading through a const record gives 0,
// and writing throws out_of_range.
TEST(RecordStoreTest, SpareSlotsReadZeroAndTakeNoValue)
{
    TelemetryRecord record;
    record.Values[23] = 5;
    EXPECT_EQ(std::as_const(record).Values[23], 5);
    for (std::size_t slot = kBeaconFields; slot < kValueSlots; ++slot)
        EXPECT_EQ(std::as_const(record).Values[slot], 0) << "slot " << slot;
    EXPECT_THROW(record.Values[kBeaconFields] = 1, std::out_of_range);
}

// RxTime keeps 19 characters, the width of a date and time. LinkPath ends up exactly
// kLinkPathLength long.
TEST(RecordStoreTest, TextsLongerThanTheirRoomKeepTheirStart)
{
    TelemetryRecord record;
    record.RxTime = "2017-07-11 12:34:56 UTC and more";
    EXPECT_EQ(record.RxTime, "2017-07-11 12:34:56");
    record.LinkPath = "AB1CDE -> CQ    ";
    EXPECT_EQ(record.LinkPath.size(), kLinkPathLength);
    record.RxTime = "";
    EXPECT_TRUE(record.RxTime.empty());
}

// Emptying sets RecordCount to 0 only. FrameHex, SelectedField, InputPath and the entries stay.
// Records is 0-based while record(n) is 1-based, so Records[2] is record 3.
TEST(RecordStoreTest, EmptyingKeepsOldEntriesThatTheNextLoadOverwrites)
{
    ScratchDir dir;
    TelemetryState state;
    WindowOps window;
    InitFieldTable(state, window);
    ASSERT_TRUE(ReadKissFile(state, dir.write("first.kss", BeaconsNumbered(1, 3)), window));
    state.Records[0].AuxText = "kept";
    state.SelectedField = 7;
    state.InputPath = "first.kss";
    const auto frameHex = state.FrameHex;

    InitFieldTable(state, window);
    EXPECT_EQ(state.RecordCount, 0) << "a reader that honours RecordCount sees an empty store";
    ASSERT_GE(state.Records.size(), 3u);
    EXPECT_EQ(state.Records[2].Values[1], 3) << "entries themselves are left as they were";
    EXPECT_EQ(state.FrameHex, frameHex);
    EXPECT_EQ(state.SelectedField, 7);
    EXPECT_EQ(state.InputPath, "first.kss");

    // Beacon 50 overwrites Records[0] and clears its AuxText. Records[1] still holds beacon 2.
    ASSERT_TRUE(ReadKissFile(state, dir.write("second.kss", BeaconsNumbered(50, 50)), window));
    ASSERT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.record(1).Values[1], 50);
    EXPECT_EQ(state.record(1).AuxText, "") << "the text beside a record is its own, never an earlier load's";
    EXPECT_EQ(state.Records[1].Values[1], 2) << "entries past RecordCount keep the earlier load";

    // A load without beacons leaves the store empty.
    InitFieldTable(state, window);
    // A file with only a stamp frame reads well but adds no record.
    ASSERT_TRUE(ReadKissFile(state, dir.write("none.kss", Kiss({samples::StampFrame("2017-07-11 12:34:56")})), window));
    EXPECT_EQ(state.RecordCount, 0);
}

// The window gets a caption call and then a unit call for each field, in order 0 to 23, with no
// call for spare slots. Units appear only on the four TX power fields (dBm) and the two
// temperatures (C). The earlier RecordCount of 5 is reset to 0.
TEST(FieldTableTest, CaptionsAndUnitsOfFieldsZeroToTwentyThree)
{
    const std::pair<const char*, const char*> expected[kBeaconFields] = {
        {"COM identifier", ""},  {"Timestamp", ""},         {"FW Version", ""},       {"Active COM", ""},
        {"Digipeater Mode", ""}, {"Reboots", ""},           {"TX Power refl", "dBm"}, {"TX Power forw", "dBm"},
        {"TX CW Pow refl", "dBm"}, {"TX CW Pow forw", "dBm"}, {"RSSI", ""},           {"RSSI Noise", ""},
        {"MCU Temp", "C"},       {"PA Temp", "C"},          {"CW Beacon sent", ""},   {"Packets sent", ""},
        {"corr pkt rcvd", ""},   {"broken pkt rcvd", ""},   {"COM Prot Err", ""},     {"CS Prot Err", ""},
        {"TX disable Status", ""}, {"Orbit Time", ""},      {"Timeslot Start", ""},   {"Timeslot End", ""},
    };
    TelemetryState state;
    state.RecordCount = 5;
    RecordingWindow window;
    InitFieldTable(state, window);
    EXPECT_EQ(state.RecordCount, 0);

    std::vector<std::string> calls;
    for (int i = 0; i < kBeaconFields; ++i) {
        const auto& [caption, unit] = expected[i];
        EXPECT_EQ(state.FieldTable[static_cast<std::size_t>(i)].caption, caption) << "field " << i;
        EXPECT_EQ(state.FieldTable[static_cast<std::size_t>(i)].unit, unit) << "field " << i;
        calls.push_back("caption " + std::to_string(i) + " " + caption);
        calls.push_back("unit " + std::to_string(i) + " " + unit);
    }
    EXPECT_EQ(window.calls, calls);
    for (int i = kBeaconFields; i < kValueSlots; ++i) {
        EXPECT_EQ(state.FieldTable[static_cast<std::size_t>(i)].caption, "") << "spare field " << i;
        EXPECT_EQ(state.FieldTable[static_cast<std::size_t>(i)].unit, "") << "spare field " << i;
    }
}

}  // namespace
}  // namespace norvane::testing
