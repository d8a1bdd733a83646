// The command-line decoder writing line protocol to standard output: who
// heard each record for every kind of input, and the options that go with it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/decoder/log_fixtures.h"
#include "tests/live/child_process.h"
#include "tests/tools/program_run.h"

namespace norvane::testing {
namespace {

ProgramRun Decode(const std::vector<std::string>& args, const std::string& stdoutTo = "")
{
    return RunProgram(NORVANE_DECODE_PATH, args, {{"LC_ALL", "C"}}, stdoutTo);
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The measurement and tags of a line: up to the first blank not escaped.
std::string Series(const std::string& line)
{
    std::size_t blank = line.find(' ');
    while (blank != std::string::npos && blank > 0 && line[blank - 1] == '\\')
        blank = line.find(' ', blank + 1);
    return line.substr(0, blank);
}

class InfluxOutputTest : public ::testing::Test {
protected:
    ScratchDir dir;
};

TEST_F(InfluxOutputTest, EachInputNamesWhoHeardItsRecords)
{
    const std::string kiss = dir.write("a pass.kss", Kiss({samples::StampFrame("2021-01-05 22:28:01"), Beacon(1), Beacon(2)}));
    const nlohmann::json answer = {
        {{"frame", Hex(Beacon(2), 1)}, {"timestamp", "2021-01-05T22:28:02Z"}, {"observer", "KB9JHU, M\u00fcnchen"}},
        {{"frame", Hex(Beacon(3), 1)}, {"timestamp", "2021-01-05T22:28:03Z"}, {"observer", ""}},
    };
    const std::string saved = dir.write("b-answer.json", Text(answer.dump()));

    const ProgramRun plain = Decode({"--influx", kiss, saved});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const std::vector<std::string> lines = Lines(plain.out);
    ASSERT_EQ(lines.size(), 4u) << plain.out;
    EXPECT_EQ(Series(lines[0]), "norvane_com,heard_by=a\\ pass.kss,source=NV0SAT");
    EXPECT_EQ(lines[0].substr(lines[0].rfind(' ')), " 1609885681000000000");
    EXPECT_EQ(lines[1].substr(lines[1].rfind(' ')), " 1609885681000000001");
    EXPECT_EQ(Series(lines[2]), "norvane_com,heard_by=KB9JHU\\,\\ M\xC3\xBCnchen,source=NV0SAT");
    EXPECT_EQ(Series(lines[3]), "norvane_com,heard_by=b-answer.json,source=NV0SAT") << "no observer: the file";

    const ProgramRun unique = Decode({"--unique", "--influx", kiss, saved});
    ASSERT_EQ(unique.status, 0) << unique.err;
    const std::vector<std::string> kept = Lines(unique.out);
    ASSERT_EQ(kept.size(), 3u) << unique.out;
    EXPECT_EQ(Series(kept[1]), "norvane_com,heard_by=a\\ pass.kss,source=NV0SAT") << "the first station";
    EXPECT_NE(kept[1].find(",heard_by_count=2 "), std::string::npos) << kept[1];
    EXPECT_NE(kept[2].find(",heard_by_count=1 "), std::string::npos) << kept[2];

    ChildProcess fromInput({NORVANE_DECODE_PATH, "--influx", "-"}, dir.path("stderr.txt"));
    ASSERT_TRUE(fromInput.write(Kiss({Beacon(7)})));
    const auto line = fromInput.readLine();
    ASSERT_TRUE(line) << fromInput.err();
    EXPECT_EQ(Series(*line), "norvane_com,heard_by=-,source=NV0SAT") << "a stream is shown as it arrives";
    EXPECT_EQ(line->substr(line->rfind(' ')), " 7000000000\n") << "no receive time: the beacon's own";
    fromInput.closeInput();
    EXPECT_EQ(fromInput.wait(), 0) << fromInput.err();
}

TEST_F(InfluxOutputTest, OptionsThatDoNotGoTogether)
{
    const std::string log = dir.write("pass.kss", Kiss({Beacon(1)}));
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* saying;
    } cases[] = {
        {"JSON and line protocol", {"--json", "--influx", log}, "--json goes without --influx"},
        {"JSON sent to a server", {"--json", "--influx-url", "http://127.0.0.1:8086", log}, "--json goes without"},
        {"a database without a server", {"--influx-db", "telemetry", log}, "--influx-db goes with --influx-url"},
        {"an empty address", {"--influx-url", "", log}, "--influx-url takes the server's address"},
        {"an address without a scheme", {"--influx-url", "127.0.0.1:8086", log}, "--influx-url takes"},
        {"a password in the address", {"--influx-url", "http://admin:s3cret@127.0.0.1:8086", log},
         "--influx-url holds a user or password: put the user in INFLUX_USERNAME and the password in INFLUX_PASSWORD"},
        {"an empty database name", {"--influx-url", "http://127.0.0.1:8086", "--influx-db", "", log}, "--influx-db needs"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = Decode(c.args);
        EXPECT_EQ(run.status, 78) << c.name << ": " << run.err;
        EXPECT_EQ(run.out, "") << c.name;
        EXPECT_NE(run.err.find(c.saying), std::string::npos) << c.name << ": " << run.err;
        EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << c.name << ": a password is never repeated";
    }

    const ProgramRun full = Decode({"--influx", log}, "/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_NE(full.err.find("writing to standard output failed"), std::string::npos) << full.err;
}

}  // namespace
}  // namespace norvane::testing
