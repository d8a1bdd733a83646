// Live input: frames received in pieces, the feed's own stamps, the recording
// written before anything is shown, and the delay between retries.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "decoder/field_table.h"
#include "decoder/kiss_recording.h"
#include "decoder/live_feed.h"
#include "decoder/retry_delay.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

const system_clock::time_point kNoon = sys_days{2026y / 12 / 13} + 12h;

Bytes ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// The records of a store as comparable text.
std::vector<std::string> Records(const TelemetryState& state)
{
    std::vector<std::string> out;
    for (std::int32_t n = 1; n <= state.RecordCount; ++n) {
        const TelemetryRecord& r = state.record(n);
        std::string line = std::string(r.RxTime) + "|" + std::string(r.LinkPath);
        for (double v : r.Values)
            line += "|" + std::to_string(v);
        out.push_back(line);
    }
    return out;
}

// Keeps every frame in memory; fails from the `failAt`-th frame on.
class MemoryRecorder : public FrameRecorder {
public:
    bool record(const std::uint8_t* frame, std::size_t size) override
    {
        if (failAt && frames.size() + 1 >= failAt)
            return false;
        frames.emplace_back(frame, frame + size);
        return true;
    }
    bool openFrame(const std::uint8_t* bytes, std::size_t size) override { return record(bytes, size); }
    bool extendFrame(const std::uint8_t* bytes, std::size_t size) override
    {
        frames.back().insert(frames.back().end(), bytes, bytes + size);
        return true;
    }
    bool closeFrame() override { return true; }
    std::vector<Bytes> frames;
    std::size_t failAt = 0;
};

Bytes StampFrameOf(const std::string& text) { return Concat({{0x00}, Text(text)}); }

class LiveFeedTest : public ::testing::Test {
protected:
    void SetUp() override { InitFieldTable(state, window); }

    TelemetryState state;
    WindowOps window;
    MemoryRecorder recorder;
    ScratchDir dir;
};

TEST_F(LiveFeedTest, StampTextIsUtcToTheSecondAndReadAsAStamp)
{
    const auto time = sys_days{2026y / 1 / 2} + 3h + 4min + 5s + 999ms;
    const std::string text = StampTextUtc(time);
    EXPECT_EQ(text, "2026-01-02 03:04:05");
    EXPECT_TRUE(IsTimeStampText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// A stream with bytes before the first FEND, an empty frame, an escaped FEND
// and FESC inside a beacon and a frame of another station gives the same
// records wherever it is cut, and the recording read as a file gives them too.
TEST_F(LiveFeedTest, PiecesCutAnywhereGiveTheRecordsOfTheRecording)
{
    const Bytes escaped = Patched(Beacon(3), {{20, 0xC0}, {21, 0xDB}});
    const Bytes stream = Concat({Text("noise"), Kiss({Beacon(1)}), {0xC0, 0xC0},
                                 Kiss({samples::OtherStationFrame("AB1CDE", "hello"), escaped, Beacon(4)})});

    std::vector<std::string> expected;
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        ScratchDir scratch;
        std::error_code error;
        auto file = KissRecordingFile::Open(scratch.path("live.kss"), error);
        ASSERT_TRUE(file) << error.message();
        TelemetryState live;
        InitFieldTable(live, window);
        LiveFeed feed(live, window, file.get());
        ASSERT_TRUE(feed.receive(stream.data(), cut, kNoon));
        ASSERT_TRUE(feed.receive(stream.data() + cut, stream.size() - cut, kNoon + 10ms));
        file.reset();

        EXPECT_EQ(feed.frames(), 4u) << "cut at " << cut;
        EXPECT_EQ(feed.beacons(), 3u) << "cut at " << cut;
        if (cut == 0) {
            expected = Records(live);
            ASSERT_EQ(expected.size(), 3u);
            EXPECT_EQ(live.record(1).RxTime, "2026-12-13 12:00:00");
        }
        EXPECT_EQ(Records(live), expected) << "cut at " << cut;

        TelemetryState reread;
        InitFieldTable(reread, window);
        ASSERT_TRUE(ReadKissFile(reread, scratch.path("live.kss"), window));
        EXPECT_EQ(Records(reread), expected) << "cut at " << cut;
    }

    // One byte at a time.
    LiveFeed feed(state, window, nullptr);
    for (std::uint8_t b : stream)
        ASSERT_TRUE(feed.receive(&b, 1, kNoon));
    EXPECT_EQ(Records(state), expected);
}

TEST_F(LiveFeedTest, AStampIsMadeOnlyWhenTheReceiveSecondChanges)
{
    LiveFeed feed(state, window, &recorder);
    const Bytes a = Kiss({Beacon(1)}), b = Kiss({Beacon(2)}), c = Kiss({Beacon(3)}), d = Kiss({Beacon(4)});
    feed.receive(a.data(), a.size(), kNoon + 100ms);
    feed.receive(b.data(), b.size(), kNoon + 900ms);
    feed.receive(c.data(), c.size(), kNoon + 1s);
    feed.receive(d.data(), d.size(), kNoon + 1s + 500ms);

    EXPECT_EQ(recorder.frames, (std::vector<Bytes>{StampFrameOf("2026-12-13 12:00:00"), Beacon(1), Beacon(2),
                                                   StampFrameOf("2026-12-13 12:00:01"), Beacon(3), Beacon(4)}));
    EXPECT_EQ(feed.frames(), 4u);
    ASSERT_EQ(state.RecordCount, 4);
    EXPECT_EQ(state.record(2).RxTime, "2026-12-13 12:00:00");
    EXPECT_EQ(state.record(3).RxTime, "2026-12-13 12:00:01");
}

// A server's own stamp is kept and decides for the beacons after it, until
// the feed's next second.
TEST_F(LiveFeedTest, AServersOwnStampIsKeptAndDecides)
{
    LiveFeed feed(state, window, &recorder);
    const Bytes bytes = Kiss({StampFrameOf("2017-07-11 12:34:56"), Beacon(1)});
    feed.receive(bytes.data(), bytes.size(), kNoon);
    EXPECT_EQ(recorder.frames.size(), 3u);
    ASSERT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.record(1).RxTime, "2017-07-11 12:34:56");
}

TEST_F(LiveFeedTest, ABeaconOnTheSecondChannelIsABeacon)
{
    LiveFeed feed(state, window, &recorder);
    const Bytes bytes = Kiss({Patched(Beacon(7), {{0, 0x10}})});
    feed.receive(bytes.data(), bytes.size(), kNoon);
    EXPECT_EQ(feed.beacons(), 1u);
    ASSERT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.record(1).Values[1], 7);
}

// The rest of a frame cut off by a lost connection is not joined to what the
// next connection sends: neither half becomes a beacon.
TEST_F(LiveFeedTest, AFrameCutOffByALostConnectionIsDropped)
{
    const Bytes beacon = Kiss({Beacon(1)});
    const std::size_t half = beacon.size() / 2;
    const Bytes next = Concat({Bytes(beacon.begin() + static_cast<long>(half), beacon.end()), Kiss({Beacon(2)})});

    LiveFeed feed(state, window, &recorder);
    feed.receive(beacon.data(), half, kNoon);
    feed.connectionLost();
    feed.receive(next.data(), next.size(), kNoon);

    ASSERT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.record(1).Values[1], 2);
    EXPECT_EQ(recorder.frames, (std::vector<Bytes>{StampFrameOf("2026-12-13 12:00:00"), Beacon(2)}));
}

// A frame longer than the reader keeps (with escapes beyond that point, one
// pair cut between two pieces) is recorded to its last byte, in parts as it
// arrives: the recording holds its bytes before its end has come.
TEST_F(LiveFeedTest, AFrameOfAnyLengthIsRecordedWholeAsItArrives)
{
    Bytes huge(100001, 0x41);
    huge[0] = 0x00;
    for (std::size_t at : {std::size_t{40000}, kMaxFrameKept - 1, kMaxFrameKept, kMaxFrameKept + 1, std::size_t{100000}})
        huge[at] = at % 2 ? 0xC0 : 0xDB;
    const Bytes stream = Kiss({huge, Beacon(1)});
    const std::string path = dir.path("live.kss");
    std::error_code error;
    auto file = KissRecordingFile::Open(path, error);
    ASSERT_TRUE(file) << error.message();
    LiveFeed feed(state, window, file.get());

    const std::size_t cuts[] = {1000, 40003, 60000, 100003, stream.size()};
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        ASSERT_TRUE(feed.receive(stream.data() + from, cut - from, kNoon));
        from = cut;
        if (cut == 60000) {
            const Bytes sofar = ReadAll(path);
            ASSERT_GT(sofar.size(), 59000u) << "the frame's bytes are in the recording before its end";
        }
    }
    file.reset();

    EXPECT_EQ(ReadAll(path), Kiss({StampFrameOf("2026-12-13 12:00:00"), huge, Beacon(1)}));
    EXPECT_EQ(feed.frames(), 2u);
    ASSERT_EQ(state.RecordCount, 1);
    TelemetryState reread;
    InitFieldTable(reread, window);
    ASSERT_TRUE(ReadKissFile(reread, path, window));
    EXPECT_EQ(Records(reread), Records(state));
}

// A long frame cut off by a lost connection is in the recording up to where
// it stopped; it is ended there, so that the next frame stands on its own
// and the recording reads back as what was shown. A short one leaves nothing.
TEST_F(LiveFeedTest, ALongFrameCutOffByALostConnectionEndsWhereItStopped)
{
    const Bytes huge(50000, 0x42);
    const Bytes cutLong = Kiss({huge});
    const Bytes cutShort = Kiss({Beacon(7)});
    const std::string path = dir.path("live.kss");
    std::error_code error;
    auto file = KissRecordingFile::Open(path, error);
    ASSERT_TRUE(file) << error.message();
    LiveFeed feed(state, window, file.get());

    ASSERT_TRUE(feed.receive(cutLong.data(), 40001, kNoon));
    feed.connectionLost();
    ASSERT_TRUE(feed.receive(cutShort.data(), 30, kNoon + 2s));
    feed.connectionLost();
    const Bytes next = Kiss({Beacon(2)});
    ASSERT_TRUE(feed.receive(next.data(), next.size(), kNoon + 3s));
    file.reset();

    const Bytes stopped(huge.begin(), huge.begin() + 40000);
    EXPECT_EQ(ReadAll(path), Kiss({StampFrameOf("2026-12-13 12:00:00"), stopped,
                                   StampFrameOf("2026-12-13 12:00:03"), Beacon(2)}));
    EXPECT_EQ(feed.frames(), 2u);
    TelemetryState reread;
    InitFieldTable(reread, window);
    ASSERT_TRUE(ReadKissFile(reread, path, window));
    EXPECT_EQ(Records(reread), Records(state));
}

// Nothing is decoded that the recording lacks, and nothing after a failure.
TEST_F(LiveFeedTest, AFrameThatCannotBeRecordedStopsTheFeed)
{
    for (std::size_t failAt : {1u, 2u, 3u}) {
        TelemetryState live;
        MemoryRecorder failing;
        failing.failAt = failAt;  // 1: the stamp, 2: the first beacon, 3: the second
        LiveFeed feed(live, window, &failing);
        const Bytes bytes = Kiss({Beacon(1), Beacon(2)});
        EXPECT_FALSE(feed.receive(bytes.data(), bytes.size(), kNoon)) << failAt;
        EXPECT_TRUE(feed.recordingFailed());
        EXPECT_EQ(live.RecordCount, static_cast<std::int32_t>(failAt < 3 ? 0 : 1)) << failAt;

        failing.failAt = 0;
        const Bytes later = Kiss({Beacon(3)});
        EXPECT_FALSE(feed.receive(later.data(), later.size(), kNoon + 5s)) << failAt;
        EXPECT_EQ(live.RecordCount, static_cast<std::int32_t>(failAt < 3 ? 0 : 1)) << failAt;
    }
}

TEST_F(LiveFeedTest, ARecordingIsAppendedToAndEscapesItsFrames)
{
    const Bytes before = Kiss({Beacon(1)});
    const std::string path = dir.write("old.kss", before);
    std::error_code error;
    auto file = KissRecordingFile::Open(path, error);
    ASSERT_TRUE(file) << error.message();
    const Bytes frame = {0x00, 0xC0, 0x41, 0xDB};
    ASSERT_TRUE(file->record(frame.data(), frame.size()));
    file.reset();
    EXPECT_EQ(ReadAll(path), Concat({before, {0xC0, 0x00, 0xDB, 0xDC, 0x41, 0xDB, 0xDD, 0xC0}}));
}

// Only a regular file, new or existing, is a recording: anything else is
// refused at once, without waiting for a FIFO's reader.
TEST_F(LiveFeedTest, ARecordingThatCannotBeOpenedSaysWhyAtOnce)
{
    const std::string fifo = dir.path("radio.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string notAFolder = dir.write("plain", {});
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {dir.path("missing/live.kss"), "No such file or directory"},
        {notAFolder + "/live.kss", "Not a directory"},
        {dir.path(), "Is a directory"},
        {fifo, "not a regular file"},
        {"/dev/null", "not a regular file"},
    };
    for (const auto& c : cases) {
        std::error_code error;
        EXPECT_FALSE(KissRecordingFile::Open(c.path, error)) << c.path;
        EXPECT_EQ(error.message(), c.why) << c.path;
    }
}

// A new recording is created with its first frame: one that never gets a
// frame leaves no file behind, and none is there to be removed again.
TEST_F(LiveFeedTest, ANewRecordingIsCreatedWithItsFirstFrame)
{
    const std::string path = dir.path("live.kss");
    std::error_code error;
    auto file = KissRecordingFile::Open(path, error);
    ASSERT_TRUE(file) << error.message();
    EXPECT_FALSE(std::filesystem::exists(path));
    LiveFeed feed(state, window, file.get());
    const Bytes partial = Kiss({Beacon(1)});
    ASSERT_TRUE(feed.receive(partial.data(), 30, kNoon));
    EXPECT_FALSE(std::filesystem::exists(path)) << "no frame is complete yet";
    ASSERT_TRUE(feed.receive(partial.data() + 30, partial.size() - 30, kNoon));
    EXPECT_EQ(ReadAll(path), Kiss({StampFrameOf("2026-12-13 12:00:00"), Beacon(1)}));

    // Its folder gone before the first frame: the frame is not decoded.
    ScratchDir gone;
    auto orphan = KissRecordingFile::Open(gone.path("live.kss"), error);
    ASSERT_TRUE(orphan) << error.message();
    std::filesystem::remove_all(gone.path());
    TelemetryState live;
    InitFieldTable(live, window);
    LiveFeed failing(live, window, orphan.get());
    EXPECT_FALSE(failing.receive(partial.data(), partial.size(), kNoon));
    EXPECT_EQ(live.RecordCount, 0);
    EXPECT_EQ(orphan->error(), std::errc::no_such_file_or_directory);
}

TEST(RetryDelayTest, DoublesUpToThirtySecondsAndStartsAgainAfterAConnection)
{
    RetryDelay delay;
    std::vector<long> seen;
    for (int i = 0; i < 8; ++i)
        seen.push_back(static_cast<long>(delay.next().count()));
    EXPECT_EQ(seen, (std::vector<long>{1, 2, 4, 8, 16, 30, 30, 30}));
    delay.reset();
    EXPECT_EQ(delay.next(), 1s);
    EXPECT_EQ(delay.next(), 2s);
}

}  // namespace
}  // namespace norvane::testing
