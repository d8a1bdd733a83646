// norvane-decode --check, the dry run of a station's settings, against a
// real database server (Debian's influxd, started by the test), a KISS
// server and a stand-in for the frame database, all on the loopback address.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <map>

#include "tests/live/influx_test_server.h"
#include "tests/live/kiss_test_server.h"
#include "tests/tools/program_run.h"

namespace norvane::testing {
namespace {

std::string Address(const KissTestServer& server) { return "127.0.0.1:" + std::to_string(server.port()); }

class CheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(kiss.port(), 0) << "no loopback server";
        ASSERT_NE(frameDatabase.port(), 0) << "no loopback server";
        if (!InfluxdInstalled())
            GTEST_SKIP() << "influxd is not installed: apt-get install influxdb (scripts/install-deps.sh does)";
    }

    // The dry run, with the scratch folder as the state folder.
    ProgramRun Check(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"--check"};
        all.insert(all.end(), args.begin(), args.end());
        return RunProgram(NORVANE_DECODE_PATH, all, {{"LC_ALL", "C"}, {"XDG_STATE_HOME", dir.path("state")}});
    }

    // The settings of a station that receives, records, sends points and
    // submits frames, in its config file.
    std::string stationConfig(const std::string& influxUrl, const std::string& database)
    {
        return dir.write("station.conf",
                         Text("connect = " + Address(kiss) + "\nretry = yes\nrecord = " + dir.path("station.kss") + "\n"
                              "influx-url = " + influxUrl + "\ninflux-db = " + database + "\n"
                              "submit = yes\ncallsign = DL0ABC\nlatitude = 49.73145\nlongitude = 8.95564\n"
                              "norad = 99999\nsids-url = http://" + Address(frameDatabase) + "/api/telemetry/\n"));
    }

    ScratchDir dir;
    KissTestServer kiss;
    KissTestServer frameDatabase;  // takes connections, as the frame database's host would
};

// A station whose servers are all there: the run is told and nothing sent.
TEST_F(CheckTest, AStationWhoseServersAreThereIsFine)
{
    InfluxTestServer influx;
    ASSERT_TRUE(influx.start()) << influx.log();
    ASSERT_EQ(influx.execute("CREATE DATABASE norvane").status, 200);

    const ProgramRun run = Check({"--config", stationConfig(influx.url(), "norvane")});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err, "");
    for (const std::string& said : {
             "input: KISS server " + Address(kiss) + ", connected again whenever lost\n",
             "recording: " + dir.path("station.kss") + "\n",
             std::string("station: DL0ABC (who heard what it receives and records)\n"),
             "InfluxDB: " + influx.url() + ", database \"norvane\", user none, password none; points that wait are "
                                           "kept in " + dir.path("state/norvane-decoder") + "\n",
             "SatNOGS DB: http://" + Address(frameDatabase) + "/api/telemetry/, callsign DL0ABC, NORAD ID 99999; "
                                                                "frames that wait are kept in " + dir.path("state/norvane-decoder") + "\n",
             "KISS server " + Address(kiss) + ": connected\n",
             "InfluxDB at " + influx.url() + ": database \"norvane\" is there\n",
             "SatNOGS DB at " + Address(frameDatabase) + ": connected\n",
             std::string("the settings are fine\n"),
         })
        EXPECT_NE(run.out.find(said), std::string::npos) << "lacks: " << said << run.out;
    EXPECT_EQ(influx.count("norvane"), 0u) << "the dry run sends nothing";
}

// Every problem is named, not only the first: a refused KISS port, a
// database that was never created, a frame database that cannot be reached.
TEST_F(CheckTest, EveryProblemIsNamed)
{
    InfluxTestServer influx;
    ASSERT_TRUE(influx.start()) << influx.log();
    const std::string config = stationConfig(influx.url(), "telemetry");
    kiss.stopListening();
    frameDatabase.stopListening();

    const ProgramRun run = Check({"--config", config, "--record", dir.path("gone/station.kss")});
    EXPECT_EQ(run.status, 78) << run.out << run.err;
    const std::string problems[] = {
        "the recording's folder " + dir.path("gone") + " cannot be written: No such file or directory",
        "KISS server " + Address(kiss) + " cannot be reached: ",
        "InfluxDB at " + influx.url() + " has no database \"telemetry\": create it once with  influx -execute "
                                        "'CREATE DATABASE telemetry'",
        "SatNOGS DB at " + Address(frameDatabase) + " cannot be reached: ",
    };
    for (const std::string& problem : problems) {
        EXPECT_NE(run.err.find("norvane-decode: " + problem), std::string::npos) << problem << "\n" << run.err;
        EXPECT_NE(run.out.find("problem: " + problem), std::string::npos) << problem << "\n" << run.out;
    }

    influx.stop();
    const ProgramRun down = Check({"--config", config});
    EXPECT_EQ(down.status, 78);
    EXPECT_NE(down.err.find("InfluxDB at " + influx.url() + " cannot be reached: "), std::string::npos) << down.err;
}

// With the server asking for a password: the right one from the station's
// password file lists the databases; a wrong one and a file that others
// could read are named, never the password.
TEST_F(CheckTest, ThePasswordFileIsTriedWithoutEverBeingShown)
{
    InfluxTestServer influx(true);
    ASSERT_TRUE(influx.start()) << influx.log();
    ASSERT_EQ(influx.execute("CREATE USER station WITH PASSWORD 'right-one' WITH ALL PRIVILEGES").status, 200);
    ASSERT_EQ(influx.execute("CREATE DATABASE norvane", "station", "right-one").status, 200);
    const auto passwordFile = [&](const std::string& name, const std::string& password, mode_t mode) {
        const std::string path = dir.write(name, Text(password + "\n"));
        ::chmod(path.c_str(), mode);
        return path;
    };
    const std::string right = passwordFile("right", "right-one", 0600);
    const std::string wrong = passwordFile("wrong", "wrong-one", 0600);
    const std::string open = passwordFile("open", "right-one", 0644);
    const std::vector<std::string> settings{"--connect", Address(kiss), "--influx-url", influx.url(),
                                            "--influx-user", "station", "--influx-password-file"};

    auto with = [&](const std::string& file) {
        std::vector<std::string> args = settings;
        args.push_back(file);
        return Check(args);
    };
    const ProgramRun fine = with(right);
    EXPECT_EQ(fine.status, 0) << fine.out << fine.err;
    EXPECT_NE(fine.out.find("user \"station\", password from " + right), std::string::npos) << fine.out;

    const ProgramRun refused = with(wrong);
    EXPECT_EQ(refused.status, 78) << refused.out;
    EXPECT_NE(refused.err.find("refused the user \"station\" and its password (401)"), std::string::npos) << refused.err;

    const ProgramRun readable = with(open);
    EXPECT_EQ(readable.status, 78) << readable.out;
    EXPECT_NE(readable.err.find("password file '" + open + "' has mode 0644"), std::string::npos) << readable.err;

    for (const ProgramRun* run : {&fine, &refused, &readable}) {
        EXPECT_EQ(run->out.find("-one"), std::string::npos) << run->out;
        EXPECT_EQ(run->err.find("-one"), std::string::npos) << run->err;
    }
}

}  // namespace
}  // namespace norvane::testing
