// norvane-decode --submit: beacons from a KISS server played by the test, and
// from recordings, submitted to the test's own frame-sharing server through
// the queue on disk; the records on standard output stay as without it.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>

#include "decoder/version.h"
#include "tests/live/kiss_test_server.h"
#include "tests/live/live_fixtures.h"
#include "tests/sinks/submission/submission_test_server.h"
#include "tests/tools/program_run.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;

std::int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Milliseconds of "2026-12-13T10:21:33.560Z"; -1 for another shape.
std::int64_t SubmissionTimeMs(const std::string& text)
{
    std::tm tm{};
    int ms = 0;
    if (text.size() != 24 || std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3dZ", &tm.tm_year, &tm.tm_mon,
                                         &tm.tm_mday, &tm.tm_hour, &tm.tm_min, &tm.tm_sec, &ms) != 7)
        return -1;
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    return static_cast<std::int64_t>(timegm(&tm)) * 1000 + ms;
}

// What the server is to receive as a beacon's frame: from the destination
// on, without the KISS command byte.
std::string FrameHex(const Bytes& beacon) { return Hex(beacon, 1); }

class SubmitTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(kiss.port(), 0) << "no loopback server"; }

    std::vector<std::string> station() const
    {
        return {"--callsign", "DL0ABC", "--latitude", "-33.5",    "--longitude",
                "8.95564",    "--norad",  "42017",   "--sids-url", sids.url()};
    }
    std::string stateHome() const { return dir.path("state"); }
    std::string queueDir() const { return stateHome() + "/norvane-decoder"; }

    // `outPath`: standard output to that file rather than a pipe to be read.
    std::unique_ptr<ChildProcess> startLive(std::vector<std::string> args, const KissTestServer& server,
                                            const std::string& errName = "stderr.txt", const std::string& outPath = "")
    {
        args.insert(args.begin(), {NORVANE_DECODE_PATH, "--json", "--connect",
                                   "127.0.0.1:" + std::to_string(server.port()), "--submit"});
        const auto more = station();
        args.insert(args.end(), more.begin(), more.end());
        return std::make_unique<ChildProcess>(args, dir.path(errName), outPath,
                                              std::vector<std::string>{"XDG_STATE_HOME=" + stateHome()});
    }
    std::unique_ptr<ChildProcess> startLive(std::vector<std::string> args) { return startLive(std::move(args), kiss); }
    ProgramRun runFiles(std::vector<std::string> args, bool submit = true)
    {
        if (submit) {
            const auto more = station();
            args.insert(args.begin(), more.begin(), more.end());
            args.insert(args.begin(), "--submit");
        }
        return RunProgram(NORVANE_DECODE_PATH, args, {{"XDG_STATE_HOME", stateHome()}, {"LC_ALL", "C"}});
    }
    std::vector<std::string> takenFrames() const
    {
        std::vector<std::string> frames;
        for (const auto& fields : sids.taken())
            frames.push_back(fields.at("frame"));
        return frames;
    }
    // Reads `count` records off the decoder's output.
    void readRecords(ChildProcess& decoder, int count)
    {
        for (int i = 0; i < count; ++i)
            ASSERT_TRUE(decoder.readLine()) << "record " << i + 1 << "; stderr: " << decoder.err();
    }

    // Waits until the queue file holds `count` frames waiting.
    bool waitForQueued(std::size_t count) const
    {
        for (int i = 0; i < 1000; ++i) {
            const std::string queue = ReadAll(queueDir() + "/queue");
            std::size_t waiting = 0;
            for (std::size_t at = 0; at < queue.size(); at = queue.find('\n', at) + 1) {
                waiting += queue[at] == 'P' || queue[at] == 'T' || queue[at] == 'U';
                if (queue.find('\n', at) == std::string::npos)
                    break;
            }
            if (waiting >= count)
                return true;
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }

    ScratchDir dir;
    KissTestServer kiss;
    SubmissionTestServer sids;
};

TEST_F(SubmitTest, EveryLiveBeaconArrivesOnceWithItsFields)
{
    const std::int64_t before = NowMs();
    auto decoder = startLive({});
    ASSERT_TRUE(kiss.accept());
    const Bytes log = Kiss({Beacon(1), samples::OtherStationFrame("DL1ABC", "hello"), Beacon(2), Beacon(3)});
    ASSERT_TRUE(kiss.send(log));
    std::vector<nlohmann::json> records;
    for (int i = 0; i < 3; ++i) {
        const auto line = decoder->readLine();
        ASSERT_TRUE(line) << decoder->err();
        records.push_back(nlohmann::json::parse(*line));
    }
    ASSERT_TRUE(sids.waitForTaken(3)) << decoder->err();
    const std::int64_t after = NowMs();
    kiss.dropClient();
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();

    const auto expected = FileRecords(dir, log);
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i)
        EXPECT_EQ(Decoded(records[i]), Decoded(expected[i])) << "record " << i + 1;

    const auto taken = sids.taken();
    ASSERT_EQ(taken.size(), 3u);
    for (std::uint32_t id = 1; id <= 3; ++id) {
        SubmissionFields fields = taken[id - 1];
        const std::int64_t at = SubmissionTimeMs(fields["timestamp"]);
        EXPECT_TRUE(at >= before && at <= after) << fields["timestamp"] << " is not the arrival time";
        fields.erase("timestamp");
        const SubmissionFields expectedFields{
            {"noradID", "42017"},       {"source", "DL0ABC"},      {"frame", FrameHex(Beacon(id))},
            {"locator", "longLat"},     {"longitude", "8.95564E"}, {"latitude", "33.50000S"},
            {"version", kVersion},
        };
        EXPECT_EQ(fields, expectedFields) << "beacon " << id;
    }
    EXPECT_NE(decoder->err().find("norvane-decode: SatNOGS DB: 3 frames sent, 0 waiting"), std::string::npos)
        << decoder->err();
}

TEST_F(SubmitTest, ServerDownForAWhileThenUpGetsEveryFrameOnceInOrder)
{
    sids.setDown(true);
    auto decoder = startLive({});
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Kiss({Beacon(1), Beacon(2)})));
    readRecords(*decoder, 2);
    ASSERT_TRUE(decoder->waitForErr("SatNOGS DB at " + sids.url() + " unreachable, 2 frames waiting"))
        << decoder->err();
    ASSERT_TRUE(kiss.send(Kiss({Beacon(3)})));
    readRecords(*decoder, 1);
    sids.setDown(false);
    ASSERT_TRUE(sids.waitForTaken(3, 40s)) << decoder->err();
    ASSERT_TRUE(kiss.send(Kiss({Beacon(4)})));
    ASSERT_TRUE(sids.waitForTaken(4)) << decoder->err();
    kiss.dropClient();
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{FrameHex(Beacon(1)), FrameHex(Beacon(2)),
                                                        FrameHex(Beacon(3)), FrameHex(Beacon(4))}));
}

// Killed with frames waiting for the server: the next run sends them first.
TEST_F(SubmitTest, FramesQueuedWhenKilledAreSentByTheNextRun)
{
    sids.setDown(true);
    {
        auto decoder = startLive({});
        ASSERT_TRUE(kiss.accept());
        ASSERT_TRUE(kiss.send(Kiss({Beacon(1), Beacon(2), Beacon(3)})));
        readRecords(*decoder, 3);
        // Each frame goes to the queue right after its record is out.
        ASSERT_TRUE(waitForQueued(3)) << ReadAll(queueDir() + "/queue");
        decoder->signal(SIGKILL);
        EXPECT_EQ(decoder->wait(), -1);
    }
    sids.setDown(false);
    auto decoder = startLive({});
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Kiss({Beacon(4)})));
    ASSERT_TRUE(sids.waitForTaken(4)) << decoder->err();
    kiss.dropClient();
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{FrameHex(Beacon(1)), FrameHex(Beacon(2)),
                                                        FrameHex(Beacon(3)), FrameHex(Beacon(4))}));
}

TEST_F(SubmitTest, ARefusedFrameIsSetAsideCountedAndTheRestGoesOn)
{
    sids.refuseFramesWith(FrameHex(Beacon(2)).substr(32));
    auto decoder = startLive({});
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Kiss({Beacon(1), Beacon(2), Beacon(3)})));
    readRecords(*decoder, 3);
    ASSERT_TRUE(sids.waitForTaken(2)) << decoder->err();
    kiss.dropClient();
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{FrameHex(Beacon(1)), FrameHex(Beacon(3))}));
    const std::string err = decoder->err();
    EXPECT_NE(err.find("SatNOGS DB refused a frame: {\"frame\": [\"This frame is refused by the test.\"]}"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("1 frames refused, set aside in " + queueDir() + "/refused"), std::string::npos) << err;
    const std::string refused = ReadAll(queueDir() + "/refused");
    EXPECT_NE(refused.find(" " + FrameHex(Beacon(2)) + " 400 "), std::string::npos) << refused;
}

// A beacon heard on two channels is decoded twice, as without submission,
// and submitted once; so is one heard again by the next run.
TEST_F(SubmitTest, CopiesOnTwoChannelsAreSubmittedOnce)
{
    const Bytes otherChannel = Patched(Beacon(5), {{0, 0x10}});
    {
        auto decoder = startLive({});
        ASSERT_TRUE(kiss.accept());
        ASSERT_TRUE(kiss.send(Kiss({Beacon(5), otherChannel, Beacon(6)})));
        readRecords(*decoder, 3);
        ASSERT_TRUE(sids.waitForTaken(2)) << decoder->err();
        kiss.dropClient();
        EXPECT_EQ(decoder->wait(), 0) << decoder->err();
        EXPECT_NE(decoder->err().find("1 copies of beacons submitted within 10 minutes left out"), std::string::npos)
            << decoder->err();
    }
    auto decoder = startLive({});
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Kiss({otherChannel, Beacon(7)})));
    readRecords(*decoder, 2);
    ASSERT_TRUE(sids.waitForTaken(3)) << decoder->err();
    kiss.dropClient();
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_EQ(takenFrames(),
              (std::vector<std::string>{FrameHex(Beacon(5)), FrameHex(Beacon(6)), FrameHex(Beacon(7))}));
}

// Without a setting, the run is a mistake of the settings (a station would
// otherwise decode for months without submitting): status 78 naming what is
// missing, before anything is read.
TEST_F(SubmitTest, MissingSettingsEndTheRunBeforeAnythingIsRead)
{
    const std::string log = dir.write("pass.kss", Concat({Kiss({samples::StampFrame("2026-12-13 10:21:33"),
                                                                Beacon(1), Beacon(2)})}));
    struct Case {
        const char* name;
        std::vector<std::string> settings;
        const char* missing;
    };
    const std::string url = sids.url();
    const Case cases[] = {
        {"no callsign", {"--latitude", "49.7", "--longitude", "8.9", "--norad", "42017"}, "--callsign"},
        {"position 0,0",
         {"--callsign", "DL0ABC", "--latitude", "0", "--longitude", "0", "--norad", "42017"},
         "--latitude and --longitude (not 0,0)"},
        {"no NORAD ID", {"--callsign", "DL0ABC", "--latitude", "49.7", "--longitude", "8.9"}, "--norad"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"--submit"};
        args.insert(args.end(), c.settings.begin(), c.settings.end());
        args.insert(args.end(), {"--sids-url", url, log});
        const ProgramRun run = runFiles(args, false);
        EXPECT_EQ(run.status, 78) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err.find(std::string("--submit needs these station settings: ") + c.missing),
                  std::string::npos)
            << c.name << ": " << run.err;
    }
    EXPECT_EQ(sids.takenCount() + sids.badRequests().size(), 0u);
    EXPECT_FALSE(std::filesystem::exists(queueDir()));
}

// Settings that would reach the public database are refused as mistakes of
// the settings; nothing is decoded.
TEST_F(SubmitTest, StationSettingsThatAreNoneAreRefused)
{
    const std::string log = dir.write("pass.kss", Kiss({Beacon(1)}));
    const struct {
        std::vector<std::string> args;
        const char* saying;
    } cases[] = {
        {{"--callsign", " DL0ABC"}, "--callsign takes 1 to 45 printable characters, without blanks at either end"},
        {{"--callsign", "DL0\nABC"}, "--callsign takes 1 to 45 printable characters"},
        {{"--latitude", "1e-300"}, "--latitude takes decimal degrees from -90 to 90 with at most 6 decimals"},
        {{"--longitude", "0x1p3"}, "--longitude takes decimal degrees from -180 to 180 with at most 6 decimals"},
        {{"--latitude", "0.0000001"}, "--latitude takes decimal degrees"},
        {{"--norad", "+5"}, "--norad takes the satellite's catalogue number, 1 to 999999999"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--submit"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(log);
        const ProgramRun run = runFiles(args, false);
        EXPECT_EQ(run.status, 78) << c.saying;
        EXPECT_EQ(run.out, "") << c.saying;
        EXPECT_NE(run.err.find(c.saying), std::string::npos) << run.err;
    }
}

// A receive stamp of a clock that was wrong is not posted with that time.
TEST_F(SubmitTest, BeaconsStampedBefore2000OrAfterTomorrowAreNotSubmitted)
{
    const std::string log = dir.write(
        "clocks.kss", Kiss({samples::StampFrame("1970-01-01 00:00:01"), Beacon(1), samples::StampFrame("9999-12-31 23:59:59"),
                            Beacon(2), samples::StampFrame("2026-12-13 10:21:33"), Beacon(3)}));
    const ProgramRun run = runFiles({log});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(takenFrames(), std::vector<std::string>{FrameHex(Beacon(3))});
    EXPECT_NE(run.err.find("SatNOGS DB: 2 beacons stamped before 2000 or after tomorrow not submitted"),
              std::string::npos)
        << run.err;
}

// A recording's beacons go with their receive times; one before any stamp
// of its file is counted, and a frame export's (other stations' frames) are not
// submitted. What the server could not take waits for the next run, which
// sends it before its own.
TEST_F(SubmitTest, RecordingsAreSubmittedWithTheirReceiveTimesAcrossRuns)
{
    const std::string log = dir.write(
        "pass.kss", Kiss({Beacon(1), samples::StampFrame("2026-12-13 10:21:33"), Beacon(2),
                          samples::StampFrame("2026-12-13 10:21:34.250"), Beacon(3)}));
    const ProgramRun plain = runFiles({log}, false);
    sids.setDown(true);
    const ProgramRun first = runFiles({log});
    EXPECT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, plain.out);
    EXPECT_NE(first.err.find("1 beacons without a receive time not submitted"), std::string::npos) << first.err;
    EXPECT_NE(first.err.find("SatNOGS DB: 0 frames sent, 2 wait for the next run in " + queueDir()), std::string::npos)
        << first.err;
    EXPECT_EQ(sids.takenCount(), 0u);

    sids.setDown(false);
    const std::string later = dir.write("later.kss", Kiss({samples::StampFrame("2026-12-13 11:00:00"), Beacon(4)}));
    const std::string exported = dir.write("export.csv", Text("2026-12-13 11:00:01|" + FrameHex(Beacon(9)) + "\n"));
    // Read after later.kss, whose stamp must not time it.
    const std::string unstamped = dir.write("unstamped.kss", Kiss({Beacon(8)}));
    const ProgramRun second = runFiles({later, exported, unstamped});
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.err.find("1 beacons without a receive time not submitted"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("SatNOGS DB: 3 frames sent, 0 waiting"), std::string::npos) << second.err;
    EXPECT_NE(second.err.find("1 beacons of frame exports and network answers not submitted"), std::string::npos)
        << second.err;
    const auto taken = sids.taken();
    ASSERT_EQ(taken.size(), 3u);
    const std::pair<std::string, std::string> expected[] = {
        {FrameHex(Beacon(2)), "2026-12-13T10:21:33.000Z"},
        {FrameHex(Beacon(3)), "2026-12-13T10:21:34.250Z"},
        {FrameHex(Beacon(4)), "2026-12-13T11:00:00.000Z"},
    };
    for (std::size_t i = 0; i < taken.size(); ++i) {
        EXPECT_EQ(taken[i].at("frame"), expected[i].first) << i;
        EXPECT_EQ(taken[i].at("timestamp"), expected[i].second) << i;
    }
}

// The KISS bytes of a flood of beacons `first` .. `first + count - 1`, in one piece.
Bytes Flood(std::uint32_t first, std::uint32_t count)
{
    Bytes flood;
    for (std::uint32_t id = first; id < first + count; ++id) {
        const Bytes one = Kiss({Beacon(id)});
        flood.insert(flood.end(), one.begin(), one.end());
    }
    return flood;
}

// Whether a KISS log holds the beacon, as the recorder writes it.
bool Holds(const std::string& log, std::uint32_t id)
{
    const Bytes one = Kiss({Beacon(id)});
    return log.find(std::string(one.begin() + 2, one.end() - 1)) != std::string::npos;
}

// The station as it runs for months: killed at any moment while a flood of
// beacons is received and posted, ten times; then a run that submits the
// recording. Every beacon recorded reaches the server (a frame set aside
// unanswered is moved to `resend`, as the operator is told to), and none
// more than twice: only a kill during a request leaves a frame whose answer
// is unknown, so there are no more twice-posted beacons than kills.
TEST_F(SubmitTest, KilledAtRandomMomentsInAFloodLosesNoBeaconAndPostsNoneMoreThanTwice)
{
    constexpr int kRounds = 10;
    constexpr std::uint32_t kBeacons = 60;
    // Each answer takes a moment, as over a real network, so that kills
    // land during requests as well as between them.
    sids.setAnswerFate(SubmissionTestServer::AnswerFate::Late, 5ms);
    const unsigned seed = std::random_device{}();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const std::string recording = dir.path("station.kss");
    for (int round = 0; round < kRounds; ++round) {
        auto decoder = startLive({"--record", recording}, kiss, "stderr.txt", dir.path("out.jsonl"));
        ASSERT_TRUE(kiss.accept()) << decoder->err();
        ASSERT_TRUE(kiss.send(Flood(round * 1000 + 1, kBeacons)));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 600)(random)));
        decoder->signal(SIGKILL);
        EXPECT_EQ(decoder->wait(), -1);
    }
    std::size_t setAside = 0;
    for (int pass = 0; pass < 2; ++pass) {
        if (std::filesystem::exists(queueDir() + "/unanswered")) {
            const std::string unanswered = ReadAll(queueDir() + "/unanswered");
            setAside += static_cast<std::size_t>(std::count(unanswered.begin(), unanswered.end(), '\n'));
            std::filesystem::rename(queueDir() + "/unanswered", queueDir() + "/resend");
        }
        const ProgramRun final = runFiles({recording});
        ASSERT_EQ(final.status, 0) << final.err;
    }
    EXPECT_FALSE(std::filesystem::exists(queueDir() + "/unanswered"));

    std::map<std::string, int> copies;
    for (const std::string& frame : takenFrames())
        ++copies[frame];
    const std::string log = ReadAll(recording);
    std::size_t recorded = 0;
    std::size_t lost = 0;
    std::size_t twice = 0;
    for (int round = 0; round < kRounds; ++round)
        for (std::uint32_t id = round * 1000 + 1; id <= round * 1000 + kBeacons; ++id) {
            const auto found = copies.find(FrameHex(Beacon(id)));
            const int taken = found == copies.end() ? 0 : found->second;
            if (!Holds(log, id)) {
                EXPECT_EQ(taken, 0) << "beacon " << id << " posted but never recorded";
                continue;
            }
            ++recorded;
            lost += taken == 0;
            twice += taken == 2;
            EXPECT_LE(taken, 2) << "beacon " << id;
        }
    std::printf("%zu beacons recorded, %zu lost, %zu posted twice, %zu set aside unanswered and resent, %d kills\n",
                recorded, lost, twice, setAside, kRounds);
    EXPECT_GT(recorded, 0u);
    EXPECT_EQ(lost, 0u);
    EXPECT_LE(twice, static_cast<std::size_t>(kRounds));
}

// Two runs on one queue, one per receiver channel, hearing the same beacons:
// each beacon is posted once, and the other copy is counted.
TEST_F(SubmitTest, TwoRunsOnOneQueueHearingTheSameBeaconsPostEachOnce)
{
    constexpr std::uint32_t kBeacons = 20;
    KissTestServer otherChannel;
    auto first = startLive({}, kiss, "first.txt", dir.path("first.jsonl"));
    auto second = startLive({}, otherChannel, "second.txt", dir.path("second.jsonl"));
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(otherChannel.accept());
    for (std::uint32_t id = 1; id <= kBeacons; ++id) {
        ASSERT_TRUE(kiss.send(Kiss({Beacon(id)})));
        ASSERT_TRUE(otherChannel.send(Kiss({Patched(Beacon(id), {{0, 0x10}})})));
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(sids.waitForTaken(kBeacons)) << first->err() << second->err();
    std::this_thread::sleep_for(1500ms);  // a copy posted late would arrive by now
    kiss.dropClient();
    otherChannel.dropClient();
    EXPECT_EQ(first->wait(), 0) << first->err();
    EXPECT_EQ(second->wait(), 0) << second->err();
    std::set<std::string> beacons;
    for (const std::string& frame : takenFrames())
        beacons.insert(frame.substr(32));
    EXPECT_EQ(sids.takenCount(), kBeacons) << "a beacon went twice";
    EXPECT_EQ(beacons.size(), kBeacons);
    std::size_t copies = 0;
    for (const std::string& err : {first->err(), second->err()}) {
        std::smatch found;
        if (std::regex_search(err, found, std::regex("([0-9]+) copies of beacons submitted within 10 minutes left out")))
            copies += std::stoul(found[1]);
    }
    EXPECT_EQ(copies, kBeacons) << first->err() << second->err();
}

// A stop with the server hung: the run ends within five seconds of the
// signal, saying what waits, and the frames stay in the queue for the next
// run (which posts the hung one once more: the server may have kept it).
TEST_F(SubmitTest, SigtermWithTheServerHungEndsWithinFiveSecondsAndKeepsTheFrames)
{
    sids.setAnswerFate(SubmissionTestServer::AnswerFate::Hung);
    auto decoder = startLive({});
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Kiss({Beacon(1), Beacon(2), Beacon(3)})));
    readRecords(*decoder, 3);
    ASSERT_TRUE(sids.waitForTaken(1)) << decoder->err();
    const auto signalled = std::chrono::steady_clock::now();
    decoder->signal(SIGTERM);
    EXPECT_EQ(decoder->wait(10s), 0) << decoder->err();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s);
    EXPECT_NE(decoder->err().find("SatNOGS DB: 0 frames sent, 3 wait for the next run in " + queueDir()),
              std::string::npos)
        << decoder->err();
    EXPECT_TRUE(waitForQueued(3)) << ReadAll(queueDir() + "/queue");

    sids.setAnswerFate(SubmissionTestServer::AnswerFate::Given);
    const ProgramRun next = runFiles({dir.write("empty.kss", Bytes{})});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{FrameHex(Beacon(1)), FrameHex(Beacon(1)), FrameHex(Beacon(2)),
                                                        FrameHex(Beacon(3))}));
}

}  // namespace
}  // namespace norvane::testing
