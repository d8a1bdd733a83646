// Count Each Beacon Once: the first copy of a beacon stays, later copies
// only note who heard them.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "decoder/copy_settler.h"
#include "decoder/field_table.h"
#include "decoder/held_records.h"
#include "decoder/log_file_reader.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

using Names = std::vector<std::string>;

// Builds a stamp frame of 2021-01-05 at 22:28 and 10 + second seconds. For example, 0 gives
// 22:28:10 and 6 gives 22:28:16.
Bytes StampText(int second) { return samples::StampFrame("2021-01-05 22:28:" + std::to_string(10 + second)); }

// Each test gets a scratch directory for its logs and a state whose field table is freshly set up,
// with each beacon counted once.
class CountOnce : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFieldTable(state, window);
        state.CountEachBeaconOnce = true;
    }
    void Load(const std::string& name, const Bytes& log)
    {
        // An ASSERT inside this helper ends only the helper, not the calling test, so the test
        // still goes on to its own checks after a failed read.
        ASSERT_TRUE(ReadLogFile(state, dir.write(name, log), window)) << name;
    }

    ScratchDir dir;
    TelemetryState state;
    WindowOps window;
};

TEST_F(CountOnce, ThreeStationsOfOnePassGiveEachBeaconOnce)
{
    // Each station heard part of the pass, a little later than the one before.
    Load("a-station.kss", Kiss({StampText(0), Beacon(1), StampText(2), Beacon(2), StampText(4), Beacon(4)}));
    Load("b-station.kss", Kiss({StampText(1), Beacon(1), StampText(3), Beacon(3), StampText(5), Beacon(4)}));
    Load("c-station.kss", Kiss({StampText(2), Beacon(2), StampText(3), Beacon(3), StampText(6), Beacon(5)}));

    // Trace: a gives beacons 1, 2 and 4 as records 1 to 3. b adds beacon 3 as record 4, since its
    // 1 and 4 are copies. c adds beacon 5 as record 5, since its 2 and 3 are copies.
    EXPECT_EQ(BeaconIds(state), std::vector<int>({1, 2, 4, 3, 5})) << "first copies, in load order";
    EXPECT_EQ(state.record(1).RxTime, "2021-01-05 22:28:10") << "the first copy's own receive time";
    // HeardBy takes a record number, not a beacon number: record 3 is beacon 4, heard by a and b,
    // and record 4 is beacon 3, heard by b and c. The station of the first copy is listed too.
    EXPECT_EQ(state.Copies.HeardBy(1), Names({"a-station.kss", "b-station.kss"}));
    EXPECT_EQ(state.Copies.HeardBy(2), Names({"a-station.kss", "c-station.kss"}));
    EXPECT_EQ(state.Copies.HeardBy(3), Names({"a-station.kss", "b-station.kss"}));
    EXPECT_EQ(state.Copies.HeardBy(4), Names({"b-station.kss", "c-station.kss"}));
    EXPECT_EQ(state.Copies.HeardBy(5), Names({"c-station.kss"}));
    // AuxText joins the station names with a comma and a blank, in the same order as HeardBy.
    EXPECT_EQ(state.record(2).AuxText, "a-station.kss, c-station.kss") << "AuxText lists them for the TLM report";
    EXPECT_EQ(state.record(5).AuxText, "") << "a beacon heard once keeps its text as decoded";
}

// Many copies of a few beacons, from two stations: every copy is noted in
// load order, in the list and in the text alike.
TEST_F(CountOnce, ABeaconHeardOverAndOverNotesEveryCopy)
{
    // kCopies divides by 2 and by 3. So a gives 1500 copies each of beacons 0 and 1, b gives 1000
    // each of 0, 1 and 2, and beacon 2 never comes from a.
    constexpr int kCopies = 3000;
    Bytes a, b;
    for (int i = 0; i < kCopies; ++i) {
        samples::AppendKiss(a, Beacon(static_cast<std::uint32_t>(i % 2)));
        samples::AppendKiss(b, Beacon(static_cast<std::uint32_t>(i % 3)));
    }
    Load("a.kss", a);
    Load("b.kss", b);

    ASSERT_EQ(BeaconIds(state), std::vector<int>({0, 1, 2}));
    const std::vector<std::pair<int, int>> heardFromEach{{kCopies / 2, kCopies / 3}, {kCopies / 2, kCopies / 3},
                                                         {0, kCopies / 3}};
    for (int n = 1; n <= 3; ++n) {
        const auto [fromA, fromB] = heardFromEach[static_cast<std::size_t>(n - 1)];
        // Every copy is listed, the first included, with all of a's copies before b's because a is
        // loaded first.
        Names expected(static_cast<std::size_t>(fromA), "a.kss");
        expected.insert(expected.end(), static_cast<std::size_t>(fromB), "b.kss");
        EXPECT_EQ(state.Copies.HeardBy(n), expected) << "record " << n;
        std::string text;
        for (const std::string& name : expected)
            text += (text.empty() ? "" : ", ") + name;
        EXPECT_EQ(state.record(n).AuxText, text) << "record " << n;
    }
}

TEST_F(CountOnce, EveryByteOfTheInformationFieldTellsBeaconsApart)
{
    const Bytes beacon = Beacon(0x01020304);
    // Each further frame flips the lowest bit of one byte from 18 to 57 and leaves 17 alone. With
    // the unchanged beacon, that makes 41 frames, which must all be kept.
    std::vector<Bytes> frames{beacon};
    // The information field runs from position 17 (the identifier) to 57.
    for (int position = 18; position <= 57; ++position)
        frames.push_back(Patched(beacon, {{position, static_cast<std::uint8_t>(beacon[position] ^ 0x01)}}));
    Bytes log;
    for (const Bytes& frame : frames)
        samples::AppendKiss(log, frame);
    Load("pass.kss", log);
    EXPECT_EQ(state.RecordCount, static_cast<int>(frames.size())) << "no two of them are copies";
}

TEST_F(CountOnce, CopiesDifferOnlyOutsideTheInformationField)
{
    const Bytes beacon = Beacon(7);
    // Each copy changes a single byte before the information field. Address bytes hold characters
    // shifted left by one bit, hence 'X' << 1.
    const std::vector<std::pair<const char*, Bytes>> copies{
        {"second channel of a two-channel receiver", Patched(beacon, {{0, 0x10}})},
        {"another source callsign", Patched(beacon, {{8, 'X' << 1}})},
        {"another destination SSID", Patched(beacon, {{7, 0x62}})},
        {"another control byte", Patched(beacon, {{15, 0x13}})},
    };
    for (const auto& [name, copy] : copies) {
        InitFieldTable(state, window);
        Load("pass.kss", Kiss({beacon, copy}));
        EXPECT_EQ(state.RecordCount, 1) << name;
        // One file hearing a beacon twice gives its name twice.
        EXPECT_EQ(state.Copies.HeardBy(1), Names({"pass.kss", "pass.kss"})) << name;
    }
}

TEST_F(CountOnce, ANewLoadStartsAfreshAndAPlainLoadKeepsEveryCopy)
{
    Load("a.kss", Kiss({Beacon(1), Beacon(2), Beacon(1)}));
    ASSERT_EQ(BeaconIds(state), std::vector<int>({1, 2}));

    // InitFieldTable starts a new load, so beacons indexed before it no longer count as seen.
    InitFieldTable(state, window);
    Load("b.kss", Kiss({Beacon(2), Beacon(3)}));
    EXPECT_EQ(BeaconIds(state), std::vector<int>({2, 3})) << "beacons of the earlier load are no copies";
    EXPECT_EQ(state.Copies.HeardBy(1), Names({"b.kss"}));

    state.CountEachBeaconOnce = false;
    InitFieldTable(state, window);
    Load("a.kss", Kiss({Beacon(1), Beacon(2), Beacon(1)}));
    EXPECT_EQ(BeaconIds(state), std::vector<int>({1, 2, 1}));
    for (int n = 1; n <= 3; ++n)
        EXPECT_EQ(state.record(n).AuxText, "") << "no text left over from the earlier load, record " << n;
}

TEST_F(CountOnce, TurnedOnWithinALoadLooksOnlyAtWhatFollows)
{
    state.CountEachBeaconOnce = false;
    Load("a.kss", Kiss({Beacon(1), Beacon(1)}));
    state.CountEachBeaconOnce = true;
    // While counting is off nothing is indexed, so a's two copies of beacon 1 become records 1 and
    // 2. b's first beacon 1 is then a new record 3, and its second is a copy of that one.
    Load("b.kss", Kiss({Beacon(1), Beacon(2), Beacon(1)}));
    EXPECT_EQ(BeaconIds(state), std::vector<int>({1, 1, 1, 2}));
    EXPECT_EQ(state.Copies.HeardBy(1), Names{});
    EXPECT_EQ(state.Copies.HeardBy(3), Names({"b.kss", "b.kss"}));
}

// A binary stamp: milliseconds since 1970, big-endian, after command 0x09.
Bytes MillisecondStamp(std::uint64_t milliseconds)
{
    Bytes frame{0x09};
    // The shifts 56, 48, down to 0 put the most significant byte first, and the cast keeps the low
    // 8 bits of each.
    for (int shift = 56; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(milliseconds >> shift));
    return frame;
}

// The information field of test beacon `n`, heard at `station`.
InformationField FieldOf(std::uint32_t n)
{
    // Byte 0 is the identifier, bytes 1 to 4 hold n lowest byte first, and the last byte holds n *
    // 7 cut to 8 bits. For n = 258 that is 02 01 00 00 and 14 (1806 mod 256), so different n give
    // different fields.
    InformationField field{};
    field[0] = kComIdentifier;
    for (int b = 0; b < 4; ++b)
        field[1 + b] = static_cast<std::uint8_t>(n >> (8 * b));
    field[kInformationBytes - 1] = static_cast<std::uint8_t>(n * 7);
    return field;
}

// Batches settled on the other thread, several in hand while more are
// deferred, give the flags and the stations that settling each at once gives,
// with copies reaching back over many batches.
TEST(CopySettling, OnASecondThreadBatchesSettleAsOnOne)
{
    // The same beacons go to two indexes. `here` settles each batch inline on this thread, `there`
    // is settled through a CopySettler, and expected collects here's flags batch by batch.
    BeaconCopies here, there;
    here.setBatched(true);
    there.setBatched(true);
    std::vector<std::vector<std::uint8_t>> expected;
    std::size_t finished = 0;
    std::vector<std::uint8_t> kept;
    {
        CopySettler settler(there);
        const auto finishOne = [&] {
            // Batches must finish in the order they were started, so the finished-th result is
            // compared with the finished-th expected flags.
            settler.finish(kept);
            ASSERT_LT(finished, expected.size());
            EXPECT_EQ(kept, expected[finished]) << "batch " << finished;
            ++finished;
        };
        constexpr std::uint32_t kBeacons = 60000;
        for (std::uint32_t i = 1; i <= kBeacons; ++i) {
            // When i is not divisible by 3, the sum is i itself, so the beacon is new. A multiple
            // of 3 gives i % 9000, so from i = 9003 on each one copies a beacon from 9000 earlier,
            // about 13 batches back; for example, 9003 repeats 3.
            const InformationField field = FieldOf(i % 9000 + (i % 3 == 0 ? 0 : i / 9000 * 9000));
            const std::string station = i % 2 ? "a.kss" : "b.kss";
            here.Defer(field, station);
            there.Defer(field, station);
            // A batch closes every 700 beacons and at the end: 85 batches of 700 and a last one of
            // 500.
            if (i % 700 == 0 || i == kBeacons) {
                BeaconCopies::DeferredBatch batch;
                here.TakeDeferred(batch);
                here.Settle(batch, expected.emplace_back());
                // Once kInHand batches are unfinished, the oldest is finished before another
                // starts, so the settler never holds more than kInHand.
                if (settler.unfinished() == CopySettler::kInHand)
                    finishOne();
                settler.start();
            }
        }
        while (settler.unfinished() > 0)
            finishOne();
    }
    ASSERT_EQ(finished, expected.size());
    // With more than twice kInHand batches, the in-hand limit is reached and cycled through.
    ASSERT_GT(expected.size(), 2 * CopySettler::kInHand);
    std::int32_t beacons = 0;
    // A flag of 1 marks a beacon kept as new, so the number of ones is the number of beacons both
    // indexes know.
    for (const auto& flags : expected)
        beacons += static_cast<std::int32_t>(std::count(flags.begin(), flags.end(), 1));
    ASSERT_LT(beacons, 60000) << "some beacons are copies";
    for (std::int32_t b = 1; b <= beacons; ++b)
        ASSERT_EQ(there.HeardBy(b), here.HeardBy(b)) << "beacon " << b;
}

// A load whose size is known is indexed in one table: it is never doubled
// and moved on the way.
TEST(CopySettling, AnExpectedLoadIsIndexedInOneTable)
{
    // The hint is a lambda without captures, so it records into a static vector, which is cleared
    // in case the test runs again.
    static std::vector<std::size_t> tables;
    tables.clear();
    BeaconCopies copies;
    copies.setBatched(true);
    copies.setTableHint([](void*, std::size_t bytes) { tables.push_back(bytes); });
    constexpr std::uint32_t kBeacons = 300000;
    // Announcing the count before anything is deferred lets the index size its table once, for
    // 300000 entries.
    copies.ExpectBeacons(kBeacons);
    std::vector<std::uint8_t> kept;
    BeaconCopies::DeferredBatch batch;
    for (std::uint32_t i = 1; i <= kBeacons; ++i) {
        copies.Defer(FieldOf(i), "a.kss");
        if (i % 4096 == 0 || i == kBeacons) {
            copies.TakeDeferred(batch);
            copies.Settle(batch, kept);
            ASSERT_EQ(std::count(kept.begin(), kept.end(), 1), static_cast<std::ptrdiff_t>(kept.size()));
        }
    }
    // The hint is also offered every 2 MiB block of the index's entries.
    std::erase(tables, RecordStore<int>::kBlockBytes);
    ASSERT_EQ(tables.size(), 1u);
    // The bound is 16 bytes per expected beacon, 4,800,000 bytes for this load.
    EXPECT_LT(tables[0], std::size_t{16} * kBeacons) << "made for the load, not for a power of two above it";
}

// Settles the copies of every piece read and holds the records that remain,
// as the command-line decoder does when its lines must wait for the load's end.
class HoldingMonitor : public ReadMonitor {
public:
    HoldingMonitor(TelemetryState& state, HeldRecords& held) : state_(state), held_(held) {}
    // Called once per piece read. It settles the copies pending in state_, then moves the records
    // left into held_, so the store is emptied between pieces; returning true lets the read go on.
    bool KeepReading(std::uint64_t, std::optional<std::uint64_t>) override
    {
        ++pieces;
        SettleCopies(state_);
        held_.take(state_);
        return true;
    }
    int pieces = 0;

private:
    TelemetryState& state_;
    HeldRecords& held_;
};

// Copies settled a batch at a time, with records leaving the store between
// batches and coming back when the load ends, give what one by one gives:
// the same records in the same order, and the same stations for each.
TEST_F(CountOnce, InBatchesTheRecordsAndWhoHeardThemAreAsOneByOne)
{
    // Copies within a piece and across pieces and files; stamps of seconds
    // and of milliseconds, so that records share their receive time in runs.
    Bytes a, b;
    // distinct gathers every beacon number used in either file. Its size is the number of records
    // that counting once must keep.
    std::set<std::uint32_t> distinct;
    for (std::uint32_t i = 0; i < 6000; ++i) {
        // Every 40th beacon of a follows a stamp, alternating between the two kinds: i % 80 == 0
        // takes the millisecond stamp, the rest the text stamp of seconds.
        if (i % 40 == 0)
            samples::AppendKiss(a, i % 80 ? StampText(static_cast<int>(i / 40 % 40)) : MillisecondStamp(1609885690000 + i));
        samples::AppendKiss(a, Beacon(i % 5000));
        distinct.insert(i % 5000);
        if (i % 3 == 0) {
            // b holds every third i as beacon i * 7 % 9000, with the source callsign's first
            // character set to a letter from A to E. That byte lies outside the information field,
            // so these beacons are copies of any beacon with the same number.
            samples::AppendKiss(b, Patched(Beacon(i * 7 % 9000), {{8, static_cast<std::uint8_t>(('A' + i % 5) << 1)}}));
            distinct.insert(i * 7 % 9000);
        }
    }
    // The fixture's state reads both files one by one without a monitor and serves as the
    // reference.
    const std::string pathA = dir.write("a.kss", a), pathB = dir.write("b.kss", b);
    for (const std::string& path : {pathA, pathB})
        ASSERT_TRUE(ReadLogFile(state, path, window)) << path;

    TelemetryState batched;
    batched.CountEachBeaconOnce = true;
    batched.Copies.setBatched(true);
    InitFieldTable(batched, window);
    HeldRecords held;
    HoldingMonitor monitor(batched, held);
    for (const std::string& path : {pathA, pathB})
        ASSERT_TRUE(ReadLogFile(batched, path, window, FileKinds::Any, &monitor)) << path;
    // A last settle and take after both reads catch whatever the monitor's final call left in the
    // store.
    SettleCopies(batched);
    held.take(batched);
    ASSERT_GT(monitor.pieces, 4) << "the copies are settled in several batches";

    std::int32_t n = 0;
    // giveBack refills the store with up to 1000 held records, numbered again from 1, while any
    // remain. n follows each record's place in the whole load.
    while (held.giveBack(batched, 1000)) {
        ASSERT_LE(batched.RecordCount, 1000);
        for (std::int32_t i = 1; i <= batched.RecordCount; ++i) {
            ++n;
            ASSERT_LE(n, state.RecordCount);
            const TelemetryRecord& expected = state.record(n);
            const TelemetryRecord& given = batched.record(i);
            ASSERT_TRUE(std::equal(expected.Values.begin(), expected.Values.end(), given.Values.begin()))
                << "record " << n;
            ASSERT_EQ(given.RxTime, expected.RxTime) << "record " << n;
            ASSERT_EQ(given.RxMilliseconds, expected.RxMilliseconds) << "record " << n;
            ASSERT_EQ(given.LinkPath, expected.LinkPath) << "record " << n;
            ASSERT_EQ(batched.Copies.HeardBy(i), state.Copies.HeardBy(n)) << "record " << n;
        }
    }
    EXPECT_EQ(n, state.RecordCount) << "every kept record comes back once";
    EXPECT_EQ(state.RecordCount, static_cast<std::int32_t>(distinct.size()));
}

TEST_F(CountOnce, TheIndexStaysSmallAtScaleAndOffersLargeTablesForHugePages)
{
    // Static for the same reason as the tables above: the hint lambda has no captures.
    static std::vector<std::pair<std::uintptr_t, std::size_t>> hinted;
    hinted.clear();
    state.Copies.setTableHint(
        [](void* memory, std::size_t bytes) { hinted.emplace_back(reinterpret_cast<std::uintptr_t>(memory), bytes); });
    constexpr int kBeacons = 200000;
    Bytes log;
    for (int i = 0; i < kBeacons; ++i)
        samples::AppendKiss(log, Beacon(static_cast<std::uint32_t>(i)));
    // Every even-numbered beacon is repeated, adding 100000 copies that must not become records.
    for (int i = 0; i < kBeacons; i += 2)
        samples::AppendKiss(log, Beacon(static_cast<std::uint32_t>(i)));
    Load("pass.kss", log);
    ASSERT_EQ(state.RecordCount, kBeacons);
    EXPECT_LT(state.Copies.BytesInUse(), std::size_t{64} * kBeacons);
    // Record n holds beacon n - 1, so record 199999 is beacon 199998, which is even and so heard
    // twice.
    EXPECT_EQ(state.Copies.HeardBy(kBeacons - 1), Names({"pass.kss", "pass.kss"}));

    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    ASSERT_FALSE(hinted.empty()) << "the table outgrew 2 MiB";
    for (const auto& [address, bytes] : hinted) {
        EXPECT_GE(bytes, kHugePage) << "smaller tables are left alone";
        EXPECT_EQ(address % kHugePage, 0u) << "so that huge pages can hold the table whole";
    }
}

}  // namespace
}  // namespace norvane::testing
