// The command-line decoder, run as users run it: arguments, environment,
// standard output, standard error and exit status.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <set>
#include <nlohmann/json.hpp>
#include <regex>
#include <sstream>

#include "decoder/field_table.h"
#include "program_run.h"
#include "tests/decoder/log_fixtures.h"

namespace norvane::testing {
namespace {

using DecoderRun = ProgramRun;

// Runs the decoder with exactly the given environment.
DecoderRun Decode(const std::vector<std::string>& args, const std::map<std::string, std::string>& env = {{"LC_ALL", "C"}},
                  const std::string& stdoutTo = "")
{
    // The map is the child's whole environment, so nothing leaks in from the shell that runs the
    // tests, and the default LC_ALL=C keeps number formatting fixed. An empty stdoutTo collects
    // standard output into run.out.
    return RunProgram(NORVANE_DECODE_PATH, args, env, stdoutTo);
}

// Fixed beacon whose decoded values are spelled out in the expected CSV lines below, so any change
// here must be matched there; firmware 0x0102, for one, appears as 258.
samples::BeaconContent KnownBeacon()
{
    samples::BeaconContent b;
    b.destination = "CQ";
    b.source = "NV0SAT";
    b.timestamp = 1499776496;
    b.firmware = 0x0102;
    b.activeCom = 1;
    b.digipeater = 0;
    b.reboots = 17;
    b.powerRaw = {3540, 2740, 0, 65535};
    b.rssi = -100;
    b.rssiNoise = -121;
    b.mcuTemp = -10;
    b.paTemp = 20;
    b.counters = {310, 4202, 860, 23, 2, 0};
    b.orbitTime = 5;
    b.timeslotStart = 12;
    b.timeslotEnd = 15;
    return b;
}

// Twenty-four captions, each followed by a semicolon, then CRLF; every record line has the same
// shape, and one test strips the header by this string's length.
const std::string kHeader =
    "COM identifier;Timestamp;FW Version;Active COM;Digipeater Mode;Reboots;TX Power refl;TX Power forw;"
    "TX CW Pow refl;TX CW Pow forw;RSSI;RSSI Noise;MCU Temp;PA Temp;CW Beacon sent;Packets sent;corr pkt rcvd;"
    "broken pkt rcvd;COM Prot Err;CS Prot Err;TX disable Status;Orbit Time;Timeslot Start;Timeslot End;\r\n";

// Each test gets a fresh fixture and so a fresh scratch directory, which lets file names repeat
// across tests.
class NorvaneDecodeTest : public ::testing::Test {
protected:
    // One pass: a stamp, the known beacon, another station, and a second
    // beacon whose TX power needs all fifteen digits.
    std::string WritePass(const std::string& name = "pass.kss")
    {
        samples::BeaconContent second = KnownBeacon();
        // Ten seconds on, so its Timestamp column reads 1499776506; timeslotEnd 200 likewise shows
        // in its last column.
        second.timestamp += 10;
        second.powerRaw = {2731, 2741, 1, 3540};
        second.timeslotEnd = 200;
        // The other station's frame yields no record, so the output holds exactly two record
        // lines.
        return dir.write(name, Kiss({samples::StampFrame("2017-07-11 12:34:56"), samples::BeaconFrame(KnownBeacon()),
                                     samples::OtherStationFrame("DL1ABC", ">201 heard"),
                                     samples::BeaconFrame(second)}));
    }

    ScratchDir dir;
};

TEST_F(NorvaneDecodeTest, WritesTheCsvFileBytes)
{
    const DecoderRun run = Decode({WritePass()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The whole of standard output is compared byte for byte, header included; no station names
    // appear in the columns.
    EXPECT_EQ(run.out, kHeader +
                           "3;1499776496;258;1;0;17;20;0;-68.5;1569.875;-100;-121;-10;20;310;4202;860;23;2;0;0;5;12;"
                           "15;\r\n"
                           "3;1499776506;258;1;0;17;-0.224999999999994;0.0250000000000057;-68.475;20;-100;-121;-10;"
                           "20;310;4202;860;23;2;0;0;5;12;200;\r\n");
}

TEST_F(NorvaneDecodeTest, FileWithoutBeaconsGivesTheHeaderAlone)
{
    // A file of zero bytes still exits 0 and prints the header, so a load with no beacons is not
    // an error.
    const DecoderRun run = Decode({dir.write("empty.kss", {})});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, kHeader);
}

// A locale whose decimal separator is a comma, built from the Debian package
// `locales` into a private directory, so no system set-up is needed.
class CommaLocale : public ::testing::Test {
protected:
    // Runs once for the whole suite: builds the locale in a heap-held scratch directory that
    // outlives each test and records whether localedef succeeded, its output discarded.
    static void SetUpTestSuite()
    {
        directory = new ScratchDir;
        const std::string command =
            "localedef -i de_DE -f UTF-8 '" + directory->path("de_DE.UTF-8") + "' >/dev/null 2>&1";
        // Any failure, including localedef not being installed, counts as unavailable and makes
        // each test of the suite skip rather than fail.
        available = std::system(command.c_str()) == 0;
    }
    static void TearDownTestSuite()
    {
        delete directory;
        directory = nullptr;
    }
    void SetUp() override
    {
        if (!available)
            GTEST_SKIP() << "localedef could not build de_DE.UTF-8 (is the package locales installed?)";
    }

    // Shared by all tests of the suite; created in SetUpTestSuite and freed in TearDownTestSuite.
    static inline ScratchDir* directory = nullptr;
    static inline bool available = false;
    // Per-test directory for the logs, kept apart from the locale tree.
    ScratchDir logs;
};

TEST_F(CommaLocale, DecimalSeparatorFollowsTheUsualLocaleVariables)
{
    const std::string log = logs.write("pass.kss", Kiss({samples::BeaconFrame(KnownBeacon())}));
    // LOCPATH makes the C library look for locales here, where localedef wrote de_DE.UTF-8,
    // instead of in the system's locale directory.
    const std::string locpath = directory->path();
    const struct {
        const char* name;
        std::map<std::string, std::string> env;
        const char* separator;
    } cases[] = {
        {"LC_ALL", {{"LC_ALL", "de_DE.UTF-8"}}, ","},
        {"LC_NUMERIC", {{"LC_NUMERIC", "de_DE.UTF-8"}}, ","},
        {"LANG", {{"LANG", "de_DE.UTF-8"}}, ","},
        {"LC_NUMERIC over LANG", {{"LC_NUMERIC", "de_DE.UTF-8"}, {"LANG", "C"}}, ","},
        {"LC_ALL over LC_NUMERIC", {{"LC_ALL", "C"}, {"LC_NUMERIC", "de_DE.UTF-8"}}, "."},
        {"C locale", {{"LANG", "C"}}, "."},
        {"no locale variables", {}, "."},
    };
    // The table follows POSIX precedence: LC_ALL over LC_NUMERIC over LANG; with none set, the C
    // locale and its point apply.
    for (const auto& c : cases) {
        auto env = c.env;
        // LOCPATH goes into every case, the last included, so only the locale variables differ
        // between cases.
        env["LOCPATH"] = locpath;
        const DecoderRun run = Decode({log}, env);
        EXPECT_EQ(run.status, 0) << c.name << ": " << run.err;
        // Only -68.5 and 1569.875 have a fractional part, so those are the two places where the
        // separator is spliced in.
        EXPECT_EQ(run.out, kHeader + "3;1499776496;258;1;0;17;20;0;-68" + c.separator + "5;1569" + c.separator +
                               "875;-100;-121;-10;20;310;4202;860;23;2;0;0;5;12;15;\r\n")
            << c.name;
    }

    // JSON numbers always use a point.
    const DecoderRun json = Decode({"--json", log}, {{"LC_ALL", "de_DE.UTF-8"}, {"LOCPATH", locpath}});
    EXPECT_EQ(json.status, 0) << json.err;
    // The comma in the pattern is JSON's separator between members, showing the value ends right
    // after -68.5.
    EXPECT_NE(json.out.find("\"TX CW Pow refl\":-68.5,"), std::string::npos) << json.out;
}

TEST_F(NorvaneDecodeTest, FilesAreReadAsOneLoadInCaseInsensitiveOrder)
{
    // Only the first file in name order holds a stamp; the others take it over.
    const auto beacon = [](std::uint32_t t) {
        samples::BeaconContent b = KnownBeacon();
        b.timestamp = t;
        return samples::BeaconFrame(b);
    };
    const std::string c = dir.write("C.kss", Kiss({beacon(3)}));
    const std::string b = dir.write("b.kss", Kiss({beacon(2), beacon(22)}));
    const std::string a = dir.write("A.kss", Kiss({samples::StampFrame("2024-03-05 01:02:03"), beacon(1)}));

    // Arguments come as C, b, A; sorted without regard to case they read A, b, C, giving
    // timestamps 1, 2, 22, 3, whereas byte order (A, C, b) would give 1, 3, 2, 22.
    const DecoderRun run = Decode({"--json", c, b, a});
    ASSERT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<double> timestamps;
    std::string line;
    // Record numbers run on across files instead of restarting at 1 for each.
    int expectedRecord = 1;
    while (std::getline(lines, line)) {
        const auto json = nlohmann::json::parse(line);
        EXPECT_EQ(json["record"], expectedRecord++);
        EXPECT_EQ(json["rx_time"], "2024-03-05 01:02:03");
        timestamps.push_back(json["fields"]["Timestamp"].get<double>());
    }
    EXPECT_EQ(timestamps, (std::vector<double>{1, 2, 22, 3}));

    const DecoderRun csv = Decode({c, a, b});
    // Four beacons and one header give five line ends; a header per file would give seven.
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 5) << "one header for the whole load";
}

TEST_F(NorvaneDecodeTest, JsonLinesReadBackAsTheDecodedRecords)
{
    const std::string path = WritePass();
    // The same file decoded in this process gives the reference records that each JSON line must
    // match field for field.
    TelemetryState state;
    WindowOps window;
    InitFieldTable(state, window);
    ASSERT_TRUE(ReadKissFile(state, path, window));

    const DecoderRun run = Decode({"--json", path});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    ASSERT_FALSE(run.out.empty());
    // Every line, the last included, ends in a newline.
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.out.find('\r'), std::string::npos) << "JSON Lines end in LF alone";

    std::istringstream lines(run.out);
    std::string line;
    std::int32_t n = 0;
    while (std::getline(lines, line)) {
        ++n;
        // Keeps state.record(n) from reading past the decoded records when the decoder prints too
        // many lines.
        ASSERT_LE(n, state.RecordCount);
        // ordered_json keeps the keys in the order written, which the loop below compares against
        // the field table's order.
        const auto json = nlohmann::ordered_json::parse(line);
        // Records are numbered from 1, both in the JSON and in state.record.
        const TelemetryRecord& record = state.record(n);
        EXPECT_EQ(json["record"], n);
        EXPECT_EQ(json["rx_time"], record.RxTime.str());
        // Both beacons share KnownBeacon's source and destination, so the link path is the same on
        // each line, padding included.
        EXPECT_EQ(json["link_path"], "NV0SAT -> CQ    ");
        ASSERT_EQ(json["fields"].size(), static_cast<std::size_t>(kBeaconFields));
        int i = 0;
        for (const auto& [caption, value] : json["fields"].items()) {
            EXPECT_EQ(caption, state.FieldTable[static_cast<std::size_t>(i)].caption);
            // Values are compared exactly as doubles, so the JSON must carry every digit of the
            // decoded value.
            EXPECT_EQ(value.get<double>(), record.Values[static_cast<std::size_t>(i)]) << "record " << n << " " << caption;
            ++i;
        }
    }
    EXPECT_EQ(n, 2);
}

TEST_F(NorvaneDecodeTest, ArgumentsAndFailures)
{
    const std::string good = WritePass();
    // A name starting with a hyphen would be taken as an option; the last case reads it only after
    // --.
    const std::string dashed = dir.write("-dashed.kss", Kiss({samples::BeaconFrame(KnownBeacon())}));
    const std::string missing = dir.path("missing.kss");
    // Each case gives the exit status (1 for a file that cannot be opened, 78 for a mistake in the
    // arguments), whether standard output stays empty, and text that standard error must hold.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        bool outputEmpty;
        std::vector<std::string> errHolds;
    } cases[] = {
        {"missing file", {missing}, 1, true, {missing, "No such file or directory"}},
        {"a directory", {dir.path()}, 1, true, {dir.path(), "Is a directory"}},
        {"missing file after a good one", {good, missing}, 1, true, {missing}},
        {"no file", {}, 78, true, {"nothing to read", "usage: norvane-decode"}},
        {"--json and no file", {"--json"}, 78, true, {"nothing to read", "usage: norvane-decode"}},
        {"unknown option", {"--bogus", good}, 78, true, {"unknown option '--bogus'", "--help lists the options"}},
        {"unknown short option", {"-x", good}, 78, true, {"unknown option '-x'"}},
        {"--csv-times with --json", {"--csv-times", "--json", good}, 78, true, {"--csv-times goes without"}},
        {"--csv-times with --influx", {"--influx", "--csv-times", good}, 78, true, {"--csv-times goes without"}},
        {"a station name with a blank at its end", {"--station", "DL0ABC ", good}, 78, true,
         {"--station takes 1 to 45 printable characters"}},
        {"a password file without a server", {"--influx-password-file", good, good}, 78, true,
         {"go with --influx-url"}},
        {"file named after --", {"--", dashed}, 0, false, {}},
    };
    for (const auto& c : cases) {
        // A file that cannot be opened leaves standard output empty even with a good file in the
        // same load.
        const DecoderRun run = Decode(c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        EXPECT_EQ(run.out.empty(), c.outputEmpty) << c.name;
        for (const auto& text : c.errHolds)
            EXPECT_NE(run.err.find(text), std::string::npos) << c.name << ": stderr lacks '" << text << "': " << run.err;
        // A case without expected text must also print no warning.
        if (c.errHolds.empty()) {
            EXPECT_EQ(run.err, "") << c.name;
        }
    }
}

TEST_F(NorvaneDecodeTest, ReadErrorEndsTheLoadWithWhatWasReadAndExitsOne)
{
    // Reading /proc/self/mem at its start fails with an I/O error; a link to
    // it sorts after the good file.
    const std::string good = WritePass();
    const std::string failing = dir.path("zz-failing.kss");
    std::filesystem::create_symlink("/proc/self/mem", failing);
    // Names sort pass.kss, zz-failing.kss, zzz-never-read.kss whatever the argument order, so the
    // third file comes after the failure and is never read.
    const std::string third = dir.write("zzz-never-read.kss", Kiss({samples::BeaconFrame(KnownBeacon())}));

    // Reference output of the good file alone, which the failed CSV load must print exactly.
    const DecoderRun goodOnly = Decode({good});
    for (const bool json : {false, true}) {
        std::vector<std::string> args{good, third, failing};
        if (json)
            args.insert(args.begin(), "--json");
        const DecoderRun run = Decode(args);
        EXPECT_EQ(run.status, 1) << json;
        EXPECT_NE(run.err.find("'" + failing + "'"), std::string::npos) << run.err;
        EXPECT_NE(run.err.find("Input/output error"), std::string::npos) << run.err;
        // CSV output must match the good file alone; JSON must hold its two beacon lines and
        // nothing of the third file.
        if (!json)
            EXPECT_EQ(run.out, goodOnly.out);
        else
            EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 2) << run.out;
    }
}

// Parses each line of standard output as one JSON value; a line that is not JSON throws and fails
// the test.
std::vector<nlohmann::json> JsonLines(const std::string& out)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The timestamp is what tells beacons apart in the tests that follow, since copies share it.
samples::BeaconContent BeaconAt(std::uint32_t timestamp)
{
    samples::BeaconContent b = KnownBeacon();
    b.timestamp = timestamp;
    return b;
}

// One line of a frame export: receive time, a bar, the beacon's bytes in hex from the second byte
// on, and CRLF.
std::string ExportLine(const std::string& time, std::uint32_t timestamp)
{
    return time + "|" + Hex(samples::BeaconFrame(BeaconAt(timestamp)), 1) + "\r\n";
}

TEST_F(NorvaneDecodeTest, UniqueKeepsTheFirstCopyAndNamesWhoHeardEach)
{
    using samples::BeaconFrame;
    // One station's KISS log, one station's export, and a saved answer that
    // names its observers; beacon 2 reaches all three.
    const std::string kiss = dir.write(
        "a-home.kss", Kiss({samples::StampFrame("2021-01-05 22:28:01"), BeaconFrame(BeaconAt(1)),
                            BeaconFrame(BeaconAt(2)), Patched(BeaconFrame(BeaconAt(2)), {{0, 0x10}})}));
    // Export lines are out of time order; beacon 2 was already heard in a-home.kss, so the export
    // adds only beacon 3 as new.
    const std::string exported =
        dir.write("b-export.csv", Text(ExportLine("2021-01-05 22:28:03", 3) + ExportLine("2021-01-05 22:28:02", 2)));
    const nlohmann::json answer = {
        {{"frame", Hex(BeaconFrame(BeaconAt(2)), 1)}, {"timestamp", "2021-01-05T22:28:02Z"}, {"observer", "KB9JHU-EM69uf"}},
    };
    const std::string saved = dir.write("c-answer.json", Text(answer.dump()));

    // Arguments come in reverse; the load reads a-home.kss, b-export.csv, c-answer.json by name,
    // which decides both the record order and the order within heard_by.
    const DecoderRun unique = Decode({"--unique", "--json", saved, exported, kiss});
    ASSERT_EQ(unique.status, 0) << unique.err;
    const auto records = JsonLines(unique.out);
    // Three beacons remain: the patched copy in a-home.kss differs only in its first byte, which
    // the copy check does not tell apart, and the export's and the answer's beacon 2 are later
    // copies.
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["fields"]["Timestamp"], 1);
    EXPECT_EQ(records[0]["heard_by"], nlohmann::json({"a-home.kss"}));
    EXPECT_EQ(records[1]["fields"]["Timestamp"], 2);
    EXPECT_EQ(records[1]["rx_time"], "2021-01-05 22:28:01") << "the first copy's receive time";
    EXPECT_EQ(records[1]["heard_by"], nlohmann::json({"a-home.kss", "a-home.kss", "b-export.csv", "KB9JHU-EM69uf"}))
        << "both channels of the first station, then the later files";
    EXPECT_EQ(records[2]["fields"]["Timestamp"], 3);
    // Numbered anew within the unique output rather than by its place in the plain load.
    EXPECT_EQ(records[2]["record"], 3);

    const DecoderRun plain = Decode({"--json", saved, exported, kiss});
    ASSERT_EQ(plain.status, 0) << plain.err;
    const auto all = JsonLines(plain.out);
    // Six lines: every copy, the patched one and those of the export and the answer included.
    EXPECT_EQ(all.size(), 6u);
    EXPECT_FALSE(all[0].contains("heard_by")) << "a plain load's lines are as before";

    const DecoderRun csv = Decode({"--unique", saved, exported, kiss});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(std::count(csv.out.begin(), csv.out.end(), '\n'), 4) << "the header and three records, columns as ever";
    // heard_by exists only in JSON; the CSV columns stay as in a plain run.
    EXPECT_EQ(csv.out.find("a-home"), std::string::npos);
}

// A load far larger than one piece of a read, with copies within a file and
// across files: counting each beacon once gives the plain lines of the first
// copies, in load order, numbered anew, each naming every station that heard
// it. Built from the plain output of each file, so every byte is compared.
TEST_F(NorvaneDecodeTest, UniqueOverALargeLoadIsThePlainLoadWithoutLaterCopies)
{
    // b.kss opens with a stamp of its own: the receive time of a load goes on
    // from one file to the next.
    Bytes a, b = Kiss({samples::StampFrame("2021-01-05 23:00:00")});
    // Copies that reach back over more batches than the copy check holds at
    // once, so that some are told apart while later ones are decoded.
    for (std::uint32_t i = 0; i < 40000; ++i) {
        // A stamp every 50 beacons, its minute 10 + i/200 % 50: i = 0..199 are stamped 22:10, i =
        // 200 starts 22:11, and i = 39999 falls in 22:59.
        if (i % 50 == 0)
            samples::AppendKiss(a, samples::StampFrame("2021-01-05 22:" + std::to_string(10 + i / 200 % 50) + ":00"));
        // Ids wrap at 30000, so i = 30000..39999 repeat beacons 0..9999, heard 30000 beacons
        // earlier in the same file.
        samples::AppendKiss(a, samples::BeaconFrame(BeaconAt(i % 30000)));
        // b.kss gets every even i offset by 6000: i = 0 gives beacon 6000, also in a.kss; ids up
        // to 29999 are copies across files, 30000..45998 are new.
        if (i % 2 == 0)
            samples::AppendKiss(b, samples::BeaconFrame(BeaconAt(6000 + i)));
    }
    // The second name of each pair is what heard_by reports for that file.
    const std::vector<std::pair<std::string, std::string>> files{{dir.write("a.kss", a), "a.kss"},
                                                                 {dir.write("b.kss", b), "b.kss"}};

    // Each file's plain lines, first copies first, with who heard each.
    std::vector<std::string> csv;
    std::vector<nlohmann::ordered_json> json;  // keys in the order written
    std::map<std::string, std::size_t> firstOf;  // CSV line (the values) -> index
    for (const auto& [path, name] : files) {
        const DecoderRun plainCsv = Decode({path});
        const DecoderRun plainJson = Decode({"--json", path});
        ASSERT_EQ(plainCsv.status + plainJson.status, 0) << plainCsv.err << plainJson.err;
        // Drops the header by its length; the remaining CSV lines pair one to one with the JSON
        // lines of the same file.
        std::istringstream lines(plainCsv.out.substr(kHeader.size()));
        std::istringstream records(plainJson.out);
        std::string line, record;
        while (std::getline(records, record)) {
            ASSERT_TRUE(std::getline(lines, line));
            // try_emplace inserts only when this line is new; either way `at` points to the first
            // copy's index.
            const auto [at, first] = firstOf.try_emplace(line, csv.size());
            if (first) {
                // getline leaves the CR on the line, so adding LF restores the CRLF the decoder
                // writes.
                csv.push_back(line + "\n");
                json.push_back(nlohmann::ordered_json::parse(record));
                // The first copy keeps its own line, rx_time included, but takes the number of its
                // place among first copies, counting from 1.
                json.back()["record"] = csv.size();
                json.back()["heard_by"] = nlohmann::json::array();
            }
            // Every copy, the first included, adds its file's name, so a beacon repeated within
            // a.kss lists a.kss twice.
            json[at->second]["heard_by"].push_back(name);
        }
    }
    ASSERT_GT(json.size(), 8192u) << "more records than the decoder gives back at once";

    const DecoderRun unique = Decode({"--unique", files[0].first, files[1].first});
    ASSERT_EQ(unique.status, 0) << unique.err;
    std::string expected = kHeader;
    for (const std::string& line : csv)
        expected += line;
    // EXPECT_TRUE on the comparison keeps a failure from printing both whole outputs, each tens of
    // thousands of lines.
    EXPECT_TRUE(unique.out == expected) << "CSV lines differ";

    const DecoderRun uniqueJson = Decode({"--unique", "--json", files[0].first, files[1].first});
    ASSERT_EQ(uniqueJson.status, 0) << uniqueJson.err;
    std::string expectedJson;
    for (const nlohmann::ordered_json& record : json)
        expectedJson += record.dump() + "\n";
    EXPECT_TRUE(uniqueJson.out == expectedJson) << "JSON lines differ";
}

TEST_F(NorvaneDecodeTest, SkippedLinesAreReportedAndTheReadStillSucceeds)
{
    const std::string exported = dir.write(
        "pass.csv", Text(ExportLine("2021-01-05 22:28:03", 3) + "2021-02-30 00:00:00|00\r\n" +
                         ExportLine("2021-01-05 22:28:02", 2) + "2021-01-05 22:28:02|XYZ\r\n"));
    // Its one item has frame "0", which the decoder skips and counts.
    const std::string saved = dir.write("answer.json", Text(R"([{"frame": "0", "timestamp": "2021-01-05T22:28:02Z"}])"));

    const DecoderRun run = Decode({"--json", saved, exported});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "norvane-decode: answer.json: 1 item skipped\n"
                       "norvane-decode: pass.csv: 2 lines skipped, first at line 2\n");
    const auto records = JsonLines(run.out);
    ASSERT_EQ(records.size(), 2u);
    // The two good export lines come out in receive-time order, the reverse of their order in the
    // file.
    EXPECT_EQ(records[0]["rx_time"], "2021-01-05 22:28:02");
    EXPECT_EQ(records[1]["rx_time"], "2021-01-05 22:28:03");
}

TEST_F(NorvaneDecodeTest, AnAnswerCutShortOrNotInUtf8GivesWhatItHolds)
{
    std::string items;
    for (std::uint32_t i = 1; i <= 44; ++i)
        items += (i > 1 ? ", " : "") + nlohmann::json{{"frame", Hex(samples::BeaconFrame(BeaconAt(i)), 1)},
                                                      {"timestamp", "2021-01-05T22:28:" + std::to_string(10 + i) + "Z"},
                                                      {"observer", "KB9JHU-EM69uf"}}
                                          .dump();
    // The last 30 characters lie inside the 44th item, so the text lacks that item's end and any
    // closing bracket, leaving 43 whole items.
    const std::string cut = dir.write("answer.json", Text("[" + items.substr(0, items.size() - 30)));
    std::string latin1 = nlohmann::json::array({{{"frame", Hex(samples::BeaconFrame(BeaconAt(70)), 1)},
                                                 {"timestamp", "2021-01-05T22:28:09Z"},
                                                 {"observer", "M~LLER"}}})
                             .dump();
    // The non-UTF-8 byte goes in after dump, whose default error handling refuses to write it; the
    // placeholder marks the spot.
    latin1.replace(latin1.find('~'), 1, "\xfc");

    const DecoderRun run = Decode({"--unique", "--json", cut, dir.write("mueller.json", Text(latin1))});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "norvane-decode: answer.json: ends early after 43 items\n");
    const auto records = JsonLines(run.out);
    // Forty-three items of the cut answer plus the one of mueller.json; the cut is reported, the
    // replaced byte is not.
    ASSERT_EQ(records.size(), 44u);
    EXPECT_EQ(records[42]["fields"]["Timestamp"], 43) << "every item before the cut";
    EXPECT_EQ(records[43]["fields"]["Timestamp"], 70);
    EXPECT_EQ(records[43]["heard_by"], nlohmann::json({"M?LLER"})) << "the item read, its bad byte replaced";
}

TEST_F(NorvaneDecodeTest, TheManualPageNamesEveryOptionOfTheHelp)
{
    const std::string help = Decode({"--help"}).out;
    const std::string page = ReadAll(NORVANE_SOURCE_DIR "/man/norvane-decode.1");
    ASSERT_FALSE(page.empty());
    std::set<std::string> options;
    // Collects each run of lowercase letters and hyphens after -- in the help; a -- followed by
    // none yields the empty name erased below.
    for (std::size_t at = help.find("--"); at != std::string::npos; at = help.find("--", at + 2)) {
        const std::size_t end = help.find_first_not_of("abcdefghijklmnopqrstuvwxyz-", at + 2);
        options.insert(help.substr(at + 2, end - at - 2));
    }
    options.erase("");
    // More than five options guards against a help text this loop failed to parse.
    ASSERT_GT(options.size(), 5u);
    for (const std::string& option : options) {
        // In the page every hyphen of an option is written `\-`.
        std::string written;
        for (const char c : option)
            written += c == '-' ? std::string("\\\\-") : std::string(1, c);
        // Matches a .TP line, then .B or .BI with the escaped option, followed by a blank or line
        // end so that --foo does not match --foobar.
        const std::regex entry("\\.TP\n\\.BI? \\\\-\\\\-" + written + "[ \n]");
        EXPECT_TRUE(std::regex_search(page, entry)) << "no entry for --" << option;
    }
}

TEST_F(NorvaneDecodeTest, HelpAndVersion)
{
    const DecoderRun help = Decode({"--help"});
    EXPECT_EQ(help.status, 0);
    // rfind from position 0 tests for a prefix: the help must start with this usage line.
    EXPECT_EQ(help.out.rfind("usage: norvane-decode [--json | --csv-times | --influx] [--unique] FILE...\n", 0), 0u)
        << help.out;
    EXPECT_NE(help.out.find("--version"), std::string::npos);
    EXPECT_EQ(help.err, "");

    const DecoderRun version = Decode({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("norvane-decode 0.", 0), 0u) << version.out;
    EXPECT_EQ(version.out.back(), '\n');
    EXPECT_EQ(version.err, "");
}

TEST_F(NorvaneDecodeTest, EveryOutputToAFullDeviceFails)
{
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--help"}, {"--version"}, {WritePass()}, {"--json", WritePass()}}) {
        // /dev/full accepts no bytes, so every write fails with ENOSPC; standard output is not
        // collected.
        const DecoderRun run = Decode(args, {{"LC_ALL", "C"}}, "/dev/full");
        // Each mode, help and version included, must notice the failed write and exit 1.
        EXPECT_EQ(run.status, 1) << args.front();
        EXPECT_NE(run.err.find("writing to standard output failed: No space left on device"), std::string::npos)
            << args.front() << ": " << run.err;
    }
}

}  // namespace
}  // namespace norvane::testing
