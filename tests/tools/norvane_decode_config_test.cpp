// norvane-decode with --config, as a station runs it: the file's options take
// effect as on the command line, the command line wins, and a refused file
// ends the run before anything is read.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli/option_file.h"
#include "program_run.h"
#include "tests/live/kiss_test_server.h"
#include "tests/live/live_fixtures.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;

ProgramRun Decode(const std::vector<std::string>& args)
{
    return RunProgram(NORVANE_DECODE_PATH, args, {{"LC_ALL", "C"}});
}

std::string WriteConfig(const ScratchDir& dir, const std::string& text, const std::string& name = "station.conf")
{
    return dir.write(name, Text(text));
}

TEST(DecodeConfig, TheFileSetsOptionsAsTheCommandLineDoes)
{
    ScratchDir dir;
    const std::string log = dir.write("pass.kss", Kiss({samples::StampFrame("2017-07-11 12:34:56"), Beacon(1), Beacon(2)}));
    const struct {
        const char* name;
        std::string config;
        std::vector<std::string> sameAs;
    } cases[] = {
        {"a flag set with yes", "# JSON for the database\njson = yes\n", {"--json", log}},
        {"a flag left out with no", "json = no\n", {log}},
        {"two flags", "unique = yes\n\ninflux = yes\n", {"--influx", "--unique", log}},
    };
    for (const auto& c : cases) {
        const ProgramRun expected = Decode(c.sameAs);
        ASSERT_EQ(expected.status, 0) << c.name << ": " << expected.err;
        const ProgramRun run = Decode({"--config", WriteConfig(dir, c.config), log});
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        EXPECT_EQ(run.err, "") << c.name;
        EXPECT_EQ(run.out, expected.out) << c.name;
    }
}

// The form of the output is one choice: a station's file that sends to a
// database is tried out with --json on the command line.
TEST(DecodeConfig, TheCommandLinesOutputFormReplacesTheFiles)
{
    ScratchDir dir;
    const std::string log = dir.write("pass.kss", Kiss({samples::StampFrame("2017-07-11 12:34:56"), Beacon(1)}));
    // The server's user and password file go with it, unread.
    const std::string config =
        WriteConfig(dir, "influx-url = http://127.0.0.1:1\ninflux-db = station\nunique = yes\n"
                         "influx-user = station\ninflux-password-file = " + dir.path("no-such-file") + "\n");
    for (const char* form : {"--json", "--csv-times", "--influx"}) {
        const ProgramRun expected = Decode({form, "--unique", log});
        const ProgramRun run = Decode({"--config", config, form, log});
        EXPECT_EQ(run.status, 0) << form << ": " << run.err;
        EXPECT_EQ(run.out, expected.out) << form;
    }
}

// Nothing is decoded from a file that is refused: the message names the file
// and, for a line, its number; the status is the one of every mistake in the
// settings, which keeps a service from being started again and again.
TEST(DecodeConfig, ARefusedFileEndsTheRunAsAMistakeInTheSettings)
{
    ScratchDir dir;
    const std::string log = dir.write("pass.kss", Kiss({Beacon(1)}));
    const std::string fifo = dir.path("fifo.conf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string huge = WriteConfig(dir, std::string(kOptionFileLimit, '#') + "\njson = yes\n", "huge.conf");
    const struct {
        const char* name;
        std::string path;
        std::string err;
    } cases[] = {
        {"an unknown key", WriteConfig(dir, "json = yes\njsn = yes\n", "typo.conf"), "typo.conf:2: unknown option 'jsn'"},
        {"a bad line", WriteConfig(dir, "# the server\nconnect 127.0.0.1:8001\n", "bad.conf"),
         "bad.conf:2: not a line of the form key = value"},
        {"a flag with a value", WriteConfig(dir, "retry = always\n", "retry.conf"), "retry.conf:1: retry takes yes or no"},
        {"a FIFO", fifo, "fifo.conf: not a regular file of at most 64 KiB"},
        {"an oversized file", huge, "huge.conf: not a regular file of at most 64 KiB"},
        {"the dry run asked for in the file", WriteConfig(dir, "check = yes\n", "check.conf"),
         "check.conf:1: check goes on the command line only"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Decode({"--config", c.path, log});
        EXPECT_EQ(run.status, 78) << c.name;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_EQ(run.err, "norvane-decode: " + dir.path(c.err) + "\n") << c.name;
    }

    for (const char* option : {"--connect", "--record", "--influx-url", "--influx-db", "--norad", "--station",
                               "--influx-password-file"}) {
        const ProgramRun missing = Decode({log, option});
        EXPECT_EQ(missing.status, 78) << option;
        EXPECT_EQ(missing.err, std::string("norvane-decode: ") + option +
                                   " needs a value (norvane-decode --help lists the options)\n");
    }

    const ProgramRun noFile = Decode({log, "--config"});
    EXPECT_EQ(noFile.status, 78);
    EXPECT_EQ(noFile.err, "norvane-decode: --config needs a file name\n");
}

// A station that is to submit but lacks a setting would run for months
// without sending a frame: it ends at once, before any input is read, and
// so does a file of settings that asks for the dry run.
TEST(DecodeConfig, SubmittingWithoutTheStationsSettingsEndsBeforeReading)
{
    ScratchDir dir;
    KissTestServer server;
    ASSERT_NE(server.port(), 0) << "no loopback server";
    const std::string config = WriteConfig(dir, "connect = 127.0.0.1:" + std::to_string(server.port()) +
                                                    "\nsubmit = yes\ncallsign = DL0ABC\nlatitude = 49.7\n");
    const ProgramRun run = Decode({"--config", config});
    EXPECT_EQ(run.status, 78);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--submit needs these station settings: --latitude and --longitude (not 0,0), --norad"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(server.accept(100ms)) << "the server is not even tried";
}

// The frames of a recording, its time stamps left out: they hold the time of
// each run.
std::vector<Bytes> RecordedFrames(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const Bytes bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<Bytes> frames;
    KissFrameSplitter splitter;
    splitter.feed(bytes.data(), bytes.size(), [&](const std::uint8_t* kept, std::size_t size, std::size_t) {
        if (!IsTimeStampText(kept + 1, size - 1))
            frames.emplace_back(kept, kept + size);
    });
    return frames;
}

// A station's run: the server and the recording from the file give what
// they give on the command line, and a --record given there wins.
TEST(DecodeConfig, AStationRunFromTheFileRecordsAsTheCommandLine)
{
    ScratchDir dir;
    KissTestServer server;
    ASSERT_NE(server.port(), 0) << "no loopback server";
    const std::string address = "127.0.0.1:" + std::to_string(server.port());
    const Bytes frames = Kiss({Beacon(1), samples::OtherStationFrame("DL1ABC", "hello"), Beacon(2)});

    // The CSV of a run: the header and two beacons.
    auto run = [&](const std::vector<std::string>& args) {
        auto decoder = StartDecoder(dir, args);
        EXPECT_TRUE(server.accept()) << decoder->err();
        EXPECT_TRUE(server.send(frames));
        std::string csv;
        for (int line = 0; line < 3; ++line)
            csv += decoder->readLine().value_or("(no line in time)");
        server.dropClient();
        EXPECT_EQ(decoder->wait(), 0) << decoder->err();
        return csv + decoder->rest();
    };

    const std::string byCommandLine = dir.path("command-line.kss");
    const std::string csv = run({"--connect", address, "--record", byCommandLine});
    const std::string byFile = dir.path("config.kss");
    const std::string config = WriteConfig(dir, "# the station's soundmodem\n"
                                                "connect = " + address + "\n"
                                                "record = " + byFile + "\n"
                                                "retry = no\n");
    EXPECT_EQ(run({"--config", config}), csv);
    ASSERT_EQ(RecordedFrames(byCommandLine).size(), 3u);
    EXPECT_EQ(RecordedFrames(byFile), RecordedFrames(byCommandLine));

    const auto fileSize = std::filesystem::file_size(byFile);
    const std::string winner = dir.path("winner.kss");
    EXPECT_EQ(run({"--record", winner, "--config", config}), csv);
    EXPECT_EQ(RecordedFrames(winner), RecordedFrames(byCommandLine)) << "the command line's recording";
    EXPECT_EQ(std::filesystem::file_size(byFile), fileSize) << "the file's recording is left alone";
}

}  // namespace
}  // namespace norvane::testing
