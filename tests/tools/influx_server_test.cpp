// The command-line decoder sending points to a real database server (Debian's
// influxd, started by the test on the loopback address): logs read back as
// the JSON output, a live run through a server outage, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <numeric>

#include "sinks/influx/influx_sender.h"
#include "output/influx_line.h"
#include "tests/live/influx_test_server.h"
#include "tests/live/kiss_test_server.h"
#include "tests/live/live_fixtures.h"
#include "tests/tools/program_run.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;

const std::map<std::string, std::string> kEnvironment{{"LC_ALL", "C"}};

ProgramRun Decode(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = kEnvironment)
{
    return RunProgram(NORVANE_DECODE_PATH, args, env);
}

std::string SamplePath() { return std::string(NORVANE_SOURCE_DIR) + "/samples/pass.kss"; }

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

    // Waits until the database holds `points` points.
    bool waitForCount(std::size_t points, std::chrono::seconds timeout)
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (server->count("norvane") != points) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    ScratchDir dir;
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
// keeps what it decodes meanwhile and sends it, each record exactly once.
// The recording, sent afterwards, gives the same points.
TEST_F(InfluxServerTest, ALiveRunKeepsEveryRecordWhileTheServerIsAway)
{
    KissTestServer kiss;
    ASSERT_NE(kiss.port(), 0);
    const std::string recording = dir.path("pass.kss");
    auto decoder = StartDecoder(dir, {"--influx-url", server->url(), "--connect",
                                      "127.0.0.1:" + std::to_string(kiss.port()), "--record", recording});
    ASSERT_TRUE(kiss.accept());
    const auto beacons = [](std::uint32_t from, std::uint32_t to) {
        Bytes log;
        for (std::uint32_t id = from; id <= to; ++id)
            samples::AppendKiss(log, Beacon(id));
        return log;
    };

    ASSERT_TRUE(kiss.send(beacons(1, 5)));
    ASSERT_TRUE(waitForCount(5, 10s)) << decoder->err();

    server->stop();
    ASSERT_TRUE(kiss.send(beacons(6, 10)));
    ASSERT_TRUE(decoder->waitForErr("cannot be reached", 10s)) << decoder->err();
    // More than a batch's worth, so that full batches wait behind the one
    // being retried (they wait packed).
    ASSERT_TRUE(kiss.send(beacons(11, 12010)));
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(server->start()) << server->log();
    ASSERT_TRUE(kiss.send(beacons(12011, 12020)));

    constexpr int kBeacons = 12020;
    ASSERT_TRUE(waitForCount(kBeacons, 60s)) << decoder->err();
    kiss.dropClient();
    EXPECT_EQ(decoder->wait(30s), 0) << decoder->err();
    EXPECT_NE(decoder->err().find(std::to_string(kBeacons) + " records written"), std::string::npos) << decoder->err();

    std::vector<int> ids;
    for (const nlohmann::json& row : server->select("norvane", "SELECT \"timestamp\", heard_by FROM norvane_com")) {
        ids.push_back(static_cast<int>(row["timestamp"].get<double>()));
        EXPECT_EQ(row["heard_by"], "pass.kss") << "the recording's name";
    }
    std::sort(ids.begin(), ids.end());
    std::vector<int> expected(kBeacons);
    std::iota(expected.begin(), expected.end(), 1);
    EXPECT_EQ(ids, expected);

    const ProgramRun resent = Decode({"--influx-url", server->url(), recording});
    EXPECT_EQ(resent.status, 0) << resent.err;
    EXPECT_EQ(server->count("norvane"), static_cast<std::size_t>(kBeacons));
}

// Without a recording, the server's address names who heard the records.
TEST_F(InfluxServerTest, AStopSignalSendsWhatWasDecoded)
{
    KissTestServer kiss;
    auto decoder = StartDecoder(dir, {"--influx-url", server->url(), "--connect",
                                      "127.0.0.1:" + std::to_string(kiss.port())});
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Kiss({Beacon(1), Beacon(2), Beacon(3)})));
    std::this_thread::sleep_for(200ms);  // decoded, not yet a second old
    decoder->signal(SIGTERM);
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_EQ(server->count("norvane"), 3u);
    const auto rows = server->select("norvane", "SELECT rssi, heard_by FROM norvane_com");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows[0]["heard_by"], "127.0.0.1:" + std::to_string(kiss.port()));
}

// While the server is away, live points wait up to the limit, packed; the
// rest are counted as not sent, and what waited is stored once it is back.
TEST_F(InfluxServerTest, LivePointsBeyondTheLimitAreCountedAsNotSent)
{
    server->stop();
    std::vector<std::string> said;
    InfluxSender sender({server->url(), "norvane", "", ""}, true, [&](const std::string& text) { said.push_back(text); },
                        {}, 12000);
    std::string lines;
    for (int n = 1; n <= 30000; ++n)
        lines += "norvane_com,heard_by=test rssi=" + std::to_string(n) + " " + std::to_string(n) + "\n";
    ASSERT_TRUE(sender.add(lines));
    std::this_thread::sleep_for(1500ms);  // the first batch has been tried
    ASSERT_TRUE(server->start()) << server->log();
    sender.inputEnded();
    sender.finish();

    const InfluxSender::Counts counts = sender.counts();
    EXPECT_EQ(counts.handed, 30000u);
    EXPECT_EQ(counts.notSent, 20000u) << "two batches of 5000 fit below 12000, the third and later do not";
    EXPECT_EQ(counts.written, 10000u);
    EXPECT_EQ(server->count("norvane"), 10000u);
    ASSERT_FALSE(said.empty());
    EXPECT_NE(said.front().find("cannot be reached"), std::string::npos) << said.front();
}

// A refusal for good ends a live run at once, not at the next frame, which
// may be a whole orbit away.
TEST_F(InfluxServerTest, ARefusalEndsALiveRunAtOnce)
{
    KissTestServer kiss;
    auto decoder = StartDecoder(dir, {"--influx-url", server->url(), "--influx-db", "missing", "--connect",
                                      "127.0.0.1:" + std::to_string(kiss.port())});
    ASSERT_TRUE(kiss.accept());
    ASSERT_TRUE(kiss.send(Kiss({Beacon(1), Beacon(2)})));
    EXPECT_EQ(decoder->wait(10s), 1) << decoder->err();
    EXPECT_NE(decoder->err().find("has no database \"missing\""), std::string::npos) << decoder->err();
    EXPECT_NE(decoder->err().find("0 of 2 records written"), std::string::npos) << decoder->err();
}

// Every refusal ends with status 1 and says why and how much was written.
TEST_F(InfluxServerTest, RefusalsEndWithStatusOneAndSayWhy)
{
    // A field that already holds text in this shard: every point conflicts.
    ASSERT_EQ(server->write("norvane", "norvane_com,heard_by=other rssi=\"strong\" 1499776207000000000").status, 204);
    const int refusedPort = FreeLoopbackPort();
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::vector<std::string> saying;
    };
    const std::vector<Case> cases{
        {"missing database",
         {"--influx-url", server->url(), "--influx-db", "missing", SamplePath()},
         {"has no database \"missing\"", "q=CREATE DATABASE \"missing\"", "0 of 48 records written"}},
        {"type conflict: a partial write",
         {"--influx-url", server->url(), SamplePath()},
         {"refused 48 of 48 points: partial write: field type conflict", "0 of 48 records written"}},
        {"nothing listens on the port",
         {"--influx-url", "http://127.0.0.1:" + std::to_string(refusedPort), SamplePath()},
         {"cannot be reached", "retrying in 8 s", "given up after 5 tries", "0 of 48 records written"}},
    };
    for (const Case& c : cases) {
        const ProgramRun run = Decode(c.args);
        EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
        for (const std::string& text : c.saying)
            EXPECT_NE(run.err.find(text), std::string::npos) << c.name << ": no \"" << text << "\" in\n" << run.err;
    }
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
    const ProgramRun wrong = RunProgram(NORVANE_DECODE_PATH, {"--influx-url", server.url(), SamplePath()}, env);
    EXPECT_EQ(wrong.status, 1) << wrong.err;
    EXPECT_NE(wrong.err.find("answered 401"), std::string::npos) << wrong.err;
    EXPECT_NE(wrong.err.find("set INFLUX_USERNAME and INFLUX_PASSWORD"), std::string::npos) << wrong.err;

    env["INFLUX_PASSWORD"] = "right";
    const ProgramRun right = RunProgram(NORVANE_DECODE_PATH, {"--influx-url", server.url(), SamplePath()}, env);
    EXPECT_EQ(right.status, 0) << right.err;
}

}  // namespace
}  // namespace norvane::testing
