// norvane-decode as a station runs it: the station's name on what it hears,
// each beacon once on a connection, and a stop that is quick whatever the
// servers do.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <thread>

#include "tests/live/kiss_test_server.h"
#include "tests/live/live_fixtures.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;

std::string ExportLine(const std::string& time, std::uint32_t timestamp)
{
    return time + "|" + Hex(Beacon(timestamp), 1) + "\r\n";
}

// The tags of a line of InfluxDB line protocol, before its fields.
std::string TagsOf(const std::string& line) { return line.substr(0, line.find(' ')); }

// A server that takes connections (the system completes them) and never
// answers: every request to it hangs.
class SilentServer {
public:
    SilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

class StationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server.port(), 0) << "no loopback server"; }
    std::string address() const { return "127.0.0.1:" + std::to_string(server.port()); }

    // The whole output of a run on files.
    std::string decodeFiles(const std::vector<std::string>& args)
    {
        auto decoder = StartDecoder(dir, args);
        EXPECT_EQ(decoder->wait(), 0) << decoder->err();
        return decoder->rest();
    }

    ScratchDir dir;
    KissTestServer server;
};

// The station heard its own KISS logs; a frame export gathered other
// stations' frames and keeps the name of the file. Without a name of its
// own, the callsign names the station; without either, every file its own.
TEST_F(StationTest, TheStationNamesWhatItHeardItself)
{
    const std::string kiss = dir.write("station.kss", Kiss({samples::StampFrame("2021-01-05 22:28:01"), Beacon(1)}));
    const std::string exported = dir.write("others.csv", Text(ExportLine("2021-01-05 22:28:02", 2)));
    const struct {
        const char* name;
        std::vector<std::string> naming;
        const char* ownName;
    } cases[] = {
        {"the station's name", {"--station", "DL0ABC-2 home"}, "DL0ABC-2 home"},
        {"the callsign", {"--callsign", "DL0ABC"}, "DL0ABC"},
        {"the name wins over the callsign", {"--callsign", "DL0ABC", "--station", "north"}, "north"},
        {"neither", {}, "station.kss"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"--unique", "--json"};
        args.insert(args.end(), c.naming.begin(), c.naming.end());
        args.insert(args.end(), {kiss, exported});
        const auto records = JsonLines(decodeFiles(args));
        ASSERT_EQ(records.size(), 2u) << c.name;
        EXPECT_EQ(records[0]["heard_by"], nlohmann::json({"others.csv"})) << c.name << ": the export comes first";
        EXPECT_EQ(records[1]["heard_by"], nlohmann::json({c.ownName})) << c.name;
    }
}

// Live, the station is who heard every point, in place of the recording's
// file name (every packaged station's is the same) or the server's address.
TEST_F(StationTest, TheStationNamesWhatItReceives)
{
    for (const bool named : {true, false}) {
        std::vector<std::string> args{"--influx", "--connect", address(), "--record", dir.path("station.kss")};
        if (named)
            args.insert(args.end(), {"--station", "DL0ABC"});
        auto decoder = StartDecoder(dir, args);
        ASSERT_TRUE(server.accept()) << decoder->err();
        ASSERT_TRUE(server.send(Kiss({Beacon(1)})));
        const auto line = decoder->readLine();
        ASSERT_TRUE(line) << decoder->err();
        EXPECT_EQ(TagsOf(*line), named ? "norvane_com,heard_by=DL0ABC,source=NV0SAT" : "norvane_com,heard_by=station.kss,source=NV0SAT");
        server.dropClient();
        EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    }
}

// Two channels of one receiver on one KISS server hear every beacon twice,
// a moment apart: counted once, each is one record (one point) whose
// first hearer names both copies, written as soon as the copies are in; a
// beacon heard again minutes later is left out as well. The CSV, which names
// no hearer, goes out as each first copy arrives.
TEST_F(StationTest, EachBeaconOnceOnAConnection)
{
    const Bytes channelA = Kiss({Beacon(1), Beacon(2), Beacon(3)});
    const Bytes channelB = Kiss({Beacon(1), Beacon(2), Beacon(3)});
    const struct {
        const char* form;
        int expectedLines;
    } forms[] = {{"--json", 3}, {"--influx", 3}, {"--csv-times", 4}};
    for (const auto& f : forms) {
        auto decoder = StartDecoder(dir, {f.form, "--unique", "--station", "DL0ABC", "--connect", address()});
        ASSERT_TRUE(server.accept()) << decoder->err();
        ASSERT_TRUE(server.send(channelA));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(server.send(channelB));
        std::vector<std::string> lines;
        for (int i = 0; i < f.expectedLines; ++i) {
            const auto line = decoder->readLine(5s);
            ASSERT_TRUE(line) << f.form << ": line " << i + 1 << " did not come; " << decoder->err();
            lines.push_back(*line);
        }
        ASSERT_TRUE(server.send(Kiss({Beacon(1)})));
        EXPECT_FALSE(decoder->readLine(2500ms)) << f.form << ": no line for a beacon heard again";
        server.dropClient();
        EXPECT_EQ(decoder->wait(), 0) << decoder->err();
        EXPECT_EQ(decoder->rest(), "") << f.form;

        if (std::string(f.form) == "--json") {
            for (std::uint32_t i = 0; i < 3; ++i) {
                const auto record = nlohmann::json::parse(lines[i]);
                EXPECT_EQ(record["fields"]["Timestamp"], i + 1);
                EXPECT_EQ(record["record"], i + 1);
                EXPECT_EQ(record["heard_by"], nlohmann::json({"DL0ABC", "DL0ABC"})) << record;
            }
        } else if (std::string(f.form) == "--influx") {
            for (const std::string& line : lines) {
                EXPECT_EQ(TagsOf(line), "norvane_com,heard_by=DL0ABC,source=NV0SAT");
                EXPECT_NE(line.find(",heard_by_count=2"), std::string::npos) << line;
            }
        }
    }
}

// A password file that others could read is a mistake in the settings: the
// run ends before it reads anything, and names the mode, not the password.
TEST_F(StationTest, APasswordFileOthersCanReadEndsTheRunBeforeReading)
{
    const std::string password = dir.write("influx-password", Text("s3cret\n"));
    ASSERT_EQ(::chmod(password.c_str(), 0644), 0);
    auto decoder = StartDecoder(dir, {"--influx-url", "http://127.0.0.1:9", "--influx-password-file", password,
                                      "--connect", address()});
    EXPECT_EQ(decoder->wait(), 78);
    EXPECT_EQ(decoder->err(), "norvane-decode: password file '" + password +
                                  "' has mode 0644: others than its owner may use it; chmod 600 it\n");
    EXPECT_FALSE(server.accept(100ms)) << "nothing is read";
}

// However the servers behave, a stop signal ends a station within seconds,
// with status 0: both destinations hang on a connection that never answers.
TEST_F(StationTest, AStopIsQuickWhenTheServersHang)
{
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    ChildProcess decoder({NORVANE_DECODE_PATH, "--connect", address(), "--influx-url", silent.url(), "--submit",
                          "--callsign", "DL0ABC", "--latitude", "49.73145", "--longitude", "8.95564", "--norad",
                          "99999", "--sids-url", silent.url() + "/api/telemetry/"},
                         dir.path("stderr.txt"), "", {"XDG_STATE_HOME=" + dir.path()});
    ASSERT_TRUE(server.accept()) << decoder.err();
    ASSERT_TRUE(server.send(Kiss({Beacon(1), Beacon(2), Beacon(3)})));
    // Long enough for both destinations to have sent and to wait for an answer.
    std::this_thread::sleep_for(1500ms);
    const auto signalled = std::chrono::steady_clock::now();
    decoder.signal(SIGTERM);
    const int status = decoder.wait(15s);
    const auto took = std::chrono::steady_clock::now() - signalled;
    EXPECT_EQ(status, 0) << decoder.err();
    EXPECT_LT(took, 8s) << "the stop took " << std::chrono::duration_cast<std::chrono::milliseconds>(took).count()
                        << " ms; " << decoder.err();
}

}  // namespace
}  // namespace norvane::testing
