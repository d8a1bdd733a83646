// The command-line decoder sending points to a real database server (Debian's
// influxd, started by the test on the loopback address) through its queue on
// disk: logs read back as the JSON output, a live run through a server
// outage, refusals that wait for the operator, and what crashes, stops,
// damaged queues, a second program and a full disk leave. Every case that
// can lose a point counts the points that never arrived.
#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <sstream>

#include "output/influx_line.h"
#include "sinks/influx/influx_queue_folder.h"
#include "sinks/influx/point_queue.h"
#include "tests/live/influx_test_server.h"
#include "tests/live/kiss_test_server.h"
#include "tests/live/live_fixtures.h"
#include "tests/tools/program_run.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;

const std::map<std::string, std::string> kEnvironment{{"LC_ALL", "C"}};

std::string SamplePath() { return std::string(NORVANE_SOURCE_DIR) + "/samples/pass.kss"; }

Bytes Beacons(std::uint32_t from, std::uint32_t to)
{
    Bytes log;
    for (std::uint32_t id = from; id <= to; ++id)
        samples::AppendKiss(log, Beacon(id));
    return log;
}

class InfluxServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!InfluxdInstalled())
            GTEST_SKIP() << "influxd is not installed: apt-get install influxdb (scripts/install-deps.sh does)";
        server = std::make_unique<InfluxTestServer>();
        ASSERT_TRUE(server->start()) << server->log();
        ASSERT_EQ(server->execute("CREATE DATABASE norvane").status, 200);
    }

    // The program with the test's own state folder, where its queues are.
    ProgramRun Decode(const std::vector<std::string>& args)
    {
        std::map<std::string, std::string> env = kEnvironment;
        env["XDG_STATE_HOME"] = state;
        return RunProgram(NORVANE_DECODE_PATH, args, env);
    }
    std::unique_ptr<ChildProcess> Start(std::vector<std::string> args, const std::string& errName = "stderr.txt")
    {
        args.insert(args.begin(), NORVANE_DECODE_PATH);
        return std::make_unique<ChildProcess>(args, dir.path(errName), "", std::vector<std::string>{"XDG_STATE_HOME=" + state});
    }
    std::vector<std::string> Live(const KissTestServer& kiss, std::vector<std::string> more = {},
                                  const std::string& database = "norvane")
    {
        std::vector<std::string> args{"--influx-url", server->url(), "--influx-db", database, "--connect",
                                      "127.0.0.1:" + std::to_string(kiss.port())};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    std::string queueFolder(const std::string& url, const std::string& database = "norvane") const
    {
        return InfluxQueueFolder(state + "/norvane-decoder", url, database);
    }
    // Points in the queue for the server's database, as a program that does not lead counts them.
    std::uint64_t queued(const std::string& database = "norvane")
    {
        PointQueue queue;
        std::error_code error;
        return queue.open(queueFolder(server->url(), database), error) ? queue.waiting() : 0;
    }

    // Waits until the database holds `points` points.
    bool waitForCount(std::size_t points, std::chrono::seconds timeout, const std::string& database = "norvane")
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (server->count(database) != points) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }
    // The beacons stored, by the id each carries in its "timestamp" field.
    std::set<int> storedIds(const std::string& database = "norvane")
    {
        std::set<int> ids;
        for (const nlohmann::json& row : server->select(database, "SELECT \"timestamp\" FROM norvane_com"))
            ids.insert(static_cast<int>(row["timestamp"].get<double>()));
        return ids;
    }
    // How many of beacons first..last never arrived.
    std::size_t lost(int first, int last, const std::string& database = "norvane")
    {
        const std::set<int> ids = storedIds(database);
        std::size_t missing = 0;
        for (int id = first; id <= last; ++id)
            missing += ids.count(id) == 0;
        return missing;
    }

    ScratchDir dir;
    const std::string state = dir.path("state");
    std::unique_ptr<InfluxTestServer> server;
};

TEST_F(InfluxServerTest, LogsReadBackAsTheJsonOutputAndWritingTwiceAddsNothing)
{
    const std::vector<std::pair<std::string, std::string>> logs{
        {"pass.kss", SamplePath()},
        {"large.kss", dir.write("large.kss", samples::SamplePass(100000, 50, 11))},
    };
    std::size_t total = 0;
    for (const auto& [name, path] : logs) {
        const ProgramRun sent = Decode({"--influx-url", server->url(), path});
        ASSERT_EQ(sent.status, 0) << sent.err;
        const std::vector<nlohmann::json> records = JsonLines(Decode({"--json", path}).out);
        EXPECT_NE(sent.err.find(std::to_string(records.size()) + " records written"), std::string::npos) << sent.err;

        const std::vector<nlohmann::json> rows =
            server->select("norvane", "SELECT * FROM norvane_com WHERE heard_by = '" + name + "' ORDER BY time");
        ASSERT_EQ(rows.size(), records.size()) << name;
        for (std::size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k]["source"], "NV0SAT") << name << " record " << k + 1;
            for (const auto& [caption, value] : records[k]["fields"].items())
                ASSERT_EQ(rows[k][InfluxFieldKey(caption)].get<double>(), value.get<double>())
                    << name << " record " << k + 1 << " " << caption;
        }
        total += records.size();
        EXPECT_EQ(server->count("norvane"), total);
    }

    const ProgramRun again = Decode({"--influx-url", server->url(), SamplePath(), logs[1].second});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(server->count("norvane"), total) << "the same logs again give the same points";
}

// Names that the line protocol has to escape or cannot carry, as observers
// of a saved network answer and as callsigns, read back from the server.
TEST_F(InfluxServerTest, OddNamesReadBackAsWritten)
{
    struct Case {
        const char* observer;  // UTF-8, as the answer holds it
        const char* callsign;  // at most six characters
        const char* heardBy;   // what the server gives back
        const char* source;    // "" for no tag
    };
    const std::vector<Case> cases{
        {"DL1 ABC, Home=1", "NV0SAT", "DL1 ABC, Home=1", "NV0SAT"},
        {"\"Q\" 'station'", "A,B=C", "\"Q\" 'station'", "A,B=C"},
        {"M\u00fcnchen \u00e9t\u00e9", "A B", "M\u00fcnchen \u00e9t\u00e9", "A B"},
        {"tab\there\u0001", "\x01" "AB", "tab?here?", "?AB"},
        {"obs\\", "AB\\", "obs?", "AB?"},
        {"back\\slash", "C\\D", "back\\slash", "C\\D"},
        {"", "      ", "odd answer.json", ""},
    };
    nlohmann::json answer = nlohmann::json::array();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        samples::BeaconContent beacon;
        beacon.source = cases[i].callsign;
        beacon.timestamp = static_cast<std::uint32_t>(i + 1);
        answer.push_back({{"frame", Hex(samples::BeaconFrame(beacon), 1)},
                          {"timestamp", "2021-01-05T22:28:0" + std::to_string(i) + "Z"},
                          {"observer", cases[i].observer}});
    }
    const ProgramRun run = Decode({"--influx-url", server->url(), dir.write("odd answer.json", Text(answer.dump()))});
    ASSERT_EQ(run.status, 0) << run.err;

    const auto rows = server->select("norvane", "SELECT \"timestamp\", heard_by, source FROM norvane_com");
    ASSERT_EQ(rows.size(), cases.size());
    for (const nlohmann::json& row : rows) {
        const Case& c = cases.at(static_cast<std::size_t>(row["timestamp"].get<double>()) - 1);
        EXPECT_EQ(row["heard_by"], c.heardBy) << c.observer;
        if (*c.source)
            EXPECT_EQ(row["source"], c.source) << c.callsign;
        else
            EXPECT_TRUE(row["source"].is_null()) << "blanks only: no tag, not an empty one; " << row;
    }
}

// The server goes away in the middle of a pass and comes back: the decoder
// keeps what it decodes meanwhile on disk and sends it, each record exactly
// once. The recording, sent afterwards, gives the same points.
TEST_F(InfluxServerTest, ALiveRunKeepsEveryRecordWhileTheServerIsAway)
{
    KissTestServer kiss;
    ASSERT_NE(kiss.port(), 0);
    const std::string recording = dir.path("pass.kss");
    auto decoder = Start(Live(kiss, {"--record", recording}));
    ASSERT_TRUE(kiss.accept());

    ASSERT_TRUE(kiss.send(Beacons(1, 5)));
    ASSERT_TRUE(waitForCount(5, 10s)) << decoder->err();

    server->stop();
    ASSERT_TRUE(kiss.send(Beacons(6, 10)));
    ASSERT_TRUE(decoder->waitForErr("unreachable", 10s)) << decoder->err();
    // More than a batch's worth wait behind the one being retried.
    ASSERT_TRUE(kiss.send(Beacons(11, 12010)));
    std::this_thread::sleep_for(1500ms);
    EXPECT_GE(queued(), 12000u) << "on disk while the server is away";
    ASSERT_TRUE(server->start()) << server->log();
    ASSERT_TRUE(kiss.send(Beacons(12011, 12020)));

    constexpr int kBeacons = 12020;
    ASSERT_TRUE(waitForCount(kBeacons, 60s)) << decoder->err();
    EXPECT_TRUE(decoder->waitForErr(" back, ", 5s)) << decoder->err();
    kiss.dropClient();
    EXPECT_EQ(decoder->wait(30s), 0) << decoder->err();
    EXPECT_NE(decoder->err().find(std::to_string(kBeacons) + " records written"), std::string::npos) << decoder->err();
    EXPECT_EQ(lost(1, kBeacons), 0u);
    EXPECT_EQ(server->count("norvane"), static_cast<std::size_t>(kBeacons)) << "each once";

    const ProgramRun resent = Decode({"--influx-url", server->url(), recording});
    EXPECT_EQ(resent.status, 0) << resent.err;
    EXPECT_EQ(server->count("norvane"), static_cast<std::size_t>(kBeacons));
}

// Without a recording, the server's address names who heard the records.
TEST_F(InfluxServerTest, AStopSignalSendsWhatWasDecoded)
{
    KissTestServer kiss;
    auto decoder = Start(Live(kiss));
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Kiss({Beacon(1), Beacon(2), Beacon(3)})));
    std::this_thread::sleep_for(200ms);
    decoder->signal(SIGTERM);
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_EQ(lost(1, 3), 0u) << decoder->err();
    const auto rows = server->select("norvane", "SELECT rssi, heard_by FROM norvane_com");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]["heard_by"], "127.0.0.1:" + std::to_string(kiss.port()));
}

// A missing database never ends a live run: the remedy is said, the points
// wait on disk, and once the database is made they arrive, the run going on.
TEST_F(InfluxServerTest, ADatabaseMadeDuringALiveRunGetsEveryPoint)
{
    KissTestServer kiss;
    auto decoder = Start(Live(kiss, {}, "later"));
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Beacons(1, 20)));
    ASSERT_TRUE(decoder->waitForErr("influx -execute 'CREATE DATABASE \"later\"'", 10s)) << decoder->err();
    ASSERT_TRUE(kiss.send(Beacons(21, 40)));
    std::this_thread::sleep_for(500ms);
    EXPECT_EQ(queued("later"), 40u) << decoder->err();

    ASSERT_EQ(server->execute("CREATE DATABASE later").status, 200);
    // A probe that posts nothing finds the database within seconds, not the ten minutes of the pause.
    ASSERT_TRUE(waitForCount(40, 30s, "later")) << decoder->err();
    ASSERT_TRUE(kiss.send(Beacons(41, 50)));
    ASSERT_TRUE(waitForCount(50, 10s, "later")) << decoder->err();
    decoder->signal(SIGTERM);
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_EQ(lost(1, 50, "later"), 0u);
}

// Files sent while a server refuses or is away: the run ends (within the
// final tries), exit status 1, saying what waits where; the next run, with
// the server mended, sends it first.
TEST_F(InfluxServerTest, WhatARunCouldNotSendWaitsForTheNext)
{
    // A field that already holds text: every point of the sample conflicts.
    ASSERT_EQ(server->execute("CREATE DATABASE typed").status, 200);
    ASSERT_EQ(server->write("typed", "norvane_com,heard_by=other rssi=\"strong\" 1499776207000000000").status, 204);
    const std::string away = "http://127.0.0.1:" + std::to_string(FreeLoopbackPort());
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> saying;
    };
    const std::vector<Case> cases{
        {"missing database",
         {"--influx-url", server->url(), "--influx-db", "missing", SamplePath()},
         {"answered 404: database not found", "CREATE DATABASE \"missing\"",
          "0 points sent, 48 wait for the next run in " + queueFolder(server->url(), "missing")}},
        {"type conflict: a partial write",
         {"--influx-url", server->url(), "--influx-db", "typed", SamplePath()},
         {"answered 400: refused ", " points: partial write: field type conflict",
          "48 points refused by the server, set aside in " + queueFolder(server->url(), "typed") + "/refused",
          "InfluxDB: 0 points sent\n"}},
        {"nothing listens on the port",
         {"--influx-url", away, SamplePath()},
         {"InfluxDB at " + away + " unreachable (Failed to connect", "48 wait for the next run"}},
    };
    for (const Case& c : cases) {
        const auto started = std::chrono::steady_clock::now();
        const ProgramRun run = Decode(c.args);
        EXPECT_LT(std::chrono::steady_clock::now() - started, 20s) << c.name;
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        for (const std::string& text : c.saying)
            EXPECT_NE(run.err.find(text), std::string::npos) << c.name << ": no \"" << text << "\" in\n" << run.err;
    }
    std::ifstream refused(queueFolder(server->url(), "typed") + "/refused");
    std::string comment, line;
    std::getline(refused, comment);
    std::size_t setAside = 0;
    while (std::getline(refused, line))
        setAside += line.rfind("norvane_com,", 0) == 0;
    EXPECT_EQ(setAside, 48u) << comment;

    // Mended: the next run sends what waited first, then its own.
    ASSERT_EQ(server->execute("CREATE DATABASE missing").status, 200);
    const std::string other = dir.write("other.kss", Beacons(1001, 1010));
    const ProgramRun next = Decode({"--influx-url", server->url(), "--influx-db", "missing", other});
    EXPECT_EQ(next.status, 0) << next.err;
    EXPECT_EQ(server->count("missing"), 58u) << next.err;
    EXPECT_EQ(lost(1001, 1010, "missing"), 0u);
    EXPECT_EQ(queued("missing"), 0u);
}

// kill -9 at random moments of a live run sending a flood that waited on
// disk, round after round: a run that drains then leaves the database with
// every beacon received, none lost.
TEST_F(InfluxServerTest, KillNineWhileSendingLosesNothing)
{
    constexpr int kRounds = 5;
    constexpr int kPerRound = 12000;
    std::mt19937 random(20261214);
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const std::size_t stored = server->count("norvane");
        server->stop();
        KissTestServer kiss;
        auto decoder = Start(Live(kiss, {"--record", dir.path("round.kss")}), "round.txt");
        ASSERT_TRUE(kiss.accept());
        const auto first = static_cast<std::uint32_t>(round * kPerRound + 1);
        ASSERT_TRUE(kiss.send(Beacons(first, first + kPerRound - 1)));
        const std::uint64_t expected = static_cast<std::uint64_t>((round + 1) * kPerRound) - stored;
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (queued() < expected && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(queued(), expected) << decoder->err();
        ASSERT_TRUE(server->start()) << server->log();
        // The kill falls anywhere in the drain, or just before or after it.
        ASSERT_TRUE(decoder->waitForErr(" back, ", 30s)) << decoder->err();
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<>(0, 1200)(random)));
        decoder->signal(SIGKILL);
        decoder->wait();
    }
    const ProgramRun drain = Decode({"--influx-url", server->url(), dir.write("empty.kss", {})});
    EXPECT_EQ(drain.status, 0) << drain.err;
    EXPECT_EQ(lost(1, kRounds * kPerRound), 0u) << drain.err;
    EXPECT_EQ(server->count("norvane"), static_cast<std::size_t>(kRounds * kPerRound));
    EXPECT_EQ(queued(), 0u);
}

// kill -9 at random moments while a flood arrives (the server away, so the
// queue keeps all it took): every point the queue took arrives once a run
// drains it. What was received but not yet taken when the program died is
// in the recording (`norvane-decode --influx-url ... <recording>` sends it).
TEST_F(InfluxServerTest, KillNineWhileReceivingLosesNothingTaken)
{
    constexpr int kRounds = 4;
    constexpr std::uint32_t kPerRound = 12000;
    std::mt19937 random(14122026);
    server->stop();
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        KissTestServer kiss;
        // A recording of each round's own: points are told apart by who heard
        // them and their time, and rounds come within a second of each other.
        auto decoder = Start(Live(kiss, {"--record", dir.path("flood-" + std::to_string(round) + ".kss")}), "flood.txt");
        ASSERT_TRUE(kiss.accept());
        std::thread flood([&, first = round * kPerRound + 1] { kiss.send(Beacons(first, first + kPerRound - 1)); });
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<>(20, 400)(random)));
        decoder->signal(SIGKILL);
        decoder->wait();
        flood.join();
    }
    // What the queue took: its whole lines (none was sent, the server being away).
    std::set<int> taken;
    std::istringstream lines(ReadAll(queueFolder(server->url()) + "/points"));
    for (std::string line; std::getline(lines, line) && !lines.eof();) {
        const std::size_t at = line.find(",timestamp=");
        if (at != std::string::npos)
            taken.insert(std::stoi(line.substr(at + 11)));
    }
    ASSERT_FALSE(taken.empty());

    ASSERT_TRUE(server->start()) << server->log();
    const ProgramRun drain = Decode({"--influx-url", server->url(), dir.write("empty.kss", {})});
    EXPECT_EQ(drain.status, 0) << drain.err;
    const std::set<int> stored = storedIds();
    std::size_t lostTaken = 0;
    for (const int id : taken)
        lostTaken += stored.count(id) == 0;
    EXPECT_EQ(lostTaken, 0u) << drain.err;
    EXPECT_EQ(stored.size(), taken.size()) << "nothing but what was taken";
    EXPECT_EQ(queued(), 0u);
}

// SIGTERM while the server takes the request and never answers: the run
// ends within 5 s with its summary, and the points wait on disk.
TEST_F(InfluxServerTest, AStopEndsQuicklyWhenTheServerNeverAnswers)
{
    // Listening without ever accepting: the kernel takes the connection and the request.
    const int silent = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));

    KissTestServer kiss;
    auto decoder = Start({"--influx-url", url, "--connect", "127.0.0.1:" + std::to_string(kiss.port())});
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Beacons(1, 30)));
    ASSERT_TRUE(decoder->waitForErr("slow: no answer in 10 s, 30 waiting", 15s)) << decoder->err();
    const auto signalled = std::chrono::steady_clock::now();
    decoder->signal(SIGTERM);
    EXPECT_EQ(decoder->wait(10s), 0) << decoder->err();
    EXPECT_LT(std::chrono::steady_clock::now() - signalled, 5s) << decoder->err();
    EXPECT_NE(decoder->err().find("0 points sent, 30 wait for the next run in " + queueFolder(url)), std::string::npos)
        << decoder->err();
    ::close(silent);

    // The queue kept them: the points go to a server that answers.
    PointQueue queue;
    std::error_code error;
    ASSERT_TRUE(queue.open(queueFolder(url), error));
    EXPECT_EQ(queue.waiting(), 30u);
}

// A queue left cut and damaged (a power cut mid-append, a stray write): the
// cut tail is never posted, a damaged line is set aside, the rest is sent.
TEST_F(InfluxServerTest, ADamagedQueueSendsWhatIsWholeAndSetsTheRestAside)
{
    const std::string folder = queueFolder(server->url());
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/points", std::ios::binary)
        << "norvane_com,heard_by=before timestamp=7001 7001000000000\n"
        << "norvane_com,heard_by=before timestamp=\x01\x02 7002000000000\n"
        << "norvane_com,heard_by=before timestamp=7003 7003000000000\n"
        << "norvane_com,heard_by=before timestamp=70";
    const ProgramRun run = Decode({"--influx-url", server->url(), SamplePath()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("1 damaged lines of the queue set aside in " + folder + "/refused"), std::string::npos)
        << run.err;
    EXPECT_EQ(server->count("norvane"), 48u);
    const std::set<int> ids = storedIds();
    EXPECT_EQ(ids.count(7001) + ids.count(7003), 2u);
    EXPECT_EQ(ids.count(70), 0u) << "the cut line is never posted";
    EXPECT_EQ(server->select("norvane", "SELECT * FROM norvane_com WHERE heard_by = 'before'").size(), 2u);
}

// A queue that is no regular file (a FIFO would block the run, a device
// would never end) is refused at once; the run decodes and says what was
// not queued.
TEST_F(InfluxServerTest, AQueueThatIsNoRegularFileIsRefusedAndTheRunGoesOn)
{
    const std::string folder = queueFolder(server->url());
    std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo((folder + "/points").c_str(), 0600), 0);
    const ProgramRun run = Decode({"--influx-url", server->url(), SamplePath()});
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("the queue in " + folder + " cannot be used (it is not a regular file)"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("48 records not queued as the queue could not be used"), std::string::npos) << run.err;
}

// Two runs on one queue: a live run leads and sends; a run of files appends,
// ends without waiting for the lead, and its points arrive through the other.
TEST_F(InfluxServerTest, TwoRunsOnOneQueueBothAppendOneSends)
{
    KissTestServer kiss;
    auto live = Start(Live(kiss));
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Beacons(1, 10)));
    ASSERT_TRUE(waitForCount(10, 10s)) << live->err();

    const std::string log = dir.write("other.kss", Beacons(2001, 2100));
    const ProgramRun files = Decode({"--influx-url", server->url(), log});
    EXPECT_EQ(files.status, 1) << "its points wait for the other program: " << files.err;
    EXPECT_NE(files.err.find("wait for the next run in " + queueFolder(server->url())), std::string::npos) << files.err;
    ASSERT_TRUE(kiss.send(Beacons(11, 20)));
    ASSERT_TRUE(waitForCount(120, 15s)) << live->err();
    live->signal(SIGTERM);
    EXPECT_EQ(live->wait(), 0) << live->err();
    EXPECT_EQ(lost(1, 20) + lost(2001, 2100), 0u);
    EXPECT_EQ(queued(), 0u);
}

// A state folder on a full filesystem (a small tmpfs): queueing stops with a
// line, the run goes on, queueing resumes by itself once the drain makes
// room, and the records not queued are named with the command that sends
// them from the recording. Nothing is lost once that is run.
TEST_F(InfluxServerTest, AFullDiskStopsQueueingUntilThereIsRoom)
{
    std::filesystem::create_directories(state);
    if (::mount("tmpfs", state.c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
        GTEST_SKIP() << "mounting a small tmpfs is not permitted here: " << std::strerror(errno);
    struct Unmount {
        std::string path;
        ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }  // when the test ends early
    } unmount{state};

    server->stop();
    KissTestServer kiss;
    const std::string recording = dir.path("full.kss");
    auto decoder = Start(Live(kiss, {"--record", recording}));
    ASSERT_TRUE(kiss.accept());
    // A point takes some 700 bytes: a few hundred fill the folder. In
    // pieces, so that the first ones are queued.
    for (std::uint32_t from = 1; from <= 1000; from += 50) {
        ASSERT_TRUE(kiss.send(Beacons(from, from + 49)));
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(decoder->waitForErr("points cannot be queued in", 10s)) << decoder->err();
    EXPECT_NE(decoder->err().find("No space left on device"), std::string::npos) << decoder->err();
    EXPECT_EQ(decoder->err().find("points cannot be queued in", decoder->err().find("points cannot be queued in") + 1),
              std::string::npos)
        << "said once a minute at most: " << decoder->err();
    ASSERT_TRUE(server->start()) << server->log();
    ASSERT_TRUE(decoder->waitForErr(" back, ", 30s)) << decoder->err();
    ASSERT_TRUE(kiss.send(Beacons(1001, 1010)));
    ASSERT_TRUE(decoder->waitForErr("points are queued again", 10s)) << decoder->err();
    decoder->signal(SIGTERM);
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    const std::string command = "`norvane-decode --influx-url " + server->url() + " --influx-db norvane " + recording + "` sends them";
    EXPECT_NE(decoder->err().find("records not queued while the disk was full; " + command), std::string::npos)
        << decoder->err();
    EXPECT_GT(lost(1, 1010), 0u) << "some were not queued";
    EXPECT_EQ(queued(), 0u) << "what was queued was sent";

    // With room again (the small filesystem gone), the command said sends the rest.
    ASSERT_EQ(::umount2(state.c_str(), MNT_DETACH), 0);
    const ProgramRun resend = Decode({"--influx-url", server->url(), "--influx-db", "norvane", recording});
    EXPECT_EQ(resend.status, 0) << resend.err;
    EXPECT_EQ(lost(1, 1010), 0u);
}

TEST(InfluxAuthTest, TheUserAndPasswordComeFromTheEnvironment)
{
    if (!InfluxdInstalled())
        GTEST_SKIP() << "influxd is not installed: apt-get install influxdb (scripts/install-deps.sh does)";
    InfluxTestServer server(true);
    ASSERT_TRUE(server.start()) << server.log();
    // The first user may be made without a password: it has to be an admin.
    ASSERT_EQ(server.execute("CREATE USER station WITH PASSWORD 'right' WITH ALL PRIVILEGES").status, 200);
    ASSERT_EQ(server.execute("CREATE DATABASE norvane", "station", "right").status, 200);

    std::map<std::string, std::string> env = kEnvironment;
    env["INFLUX_USERNAME"] = "station";
    env["INFLUX_PASSWORD"] = "wrong";
    ScratchDir dir;
    env["XDG_STATE_HOME"] = dir.path("state");
    const ProgramRun wrong = RunProgram(NORVANE_DECODE_PATH, {"--influx-url", server.url(), SamplePath()}, env);
    EXPECT_EQ(wrong.status, 1) << wrong.err;
    EXPECT_NE(wrong.err.find("answered 401"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("a user that may write to \"norvane\""), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("48 wait for the next run"), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.err.find("wrong"), std::string::npos) << "the password is never said";

    env["INFLUX_PASSWORD"] = "right";
    const ProgramRun right = RunProgram(NORVANE_DECODE_PATH, {"--influx-url", server.url(), SamplePath()}, env);
    EXPECT_EQ(right.status, 0) << right.err;
}

}  // namespace
}  // namespace norvane::testing
