// Long options read from a config file: which options a help lists, how the
// file's lines become arguments, and how they meet the command line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <future>

#include "cli/option_file.h"
#include "tests/decoder/log_fixtures.h"

namespace norvane::testing {
namespace {

using Args = std::vector<std::string>;

// A help in the program's form, with an option that has a form with files
// after it and a continuation line that mentions another option.
constexpr std::string_view kHelp =
    "usage: prog [--json] --connect HOST[:PORT] [--record FILE]\n"
    "\n"
    "  FILE               a log\n"
    "  --json             one JSON object per record\n"
    "  --connect HOST[:PORT]  receive frames from a KISS server\n"
    "  --record FILE      with --connect: append every frame\n"
    "                     --not-an-option on a continuation line\n"
    "  --submit           with --connect: submit every beacon received\n"
    "  --submit FILE...   submit the beacons of recordings\n"
    "  --sids-url URL     where frames go\n"
    "  --config FILE      read long options from FILE\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n";

// Holds what one ConfigMerge run reports, so that a case can compare the problem, the message and
// the merged arguments by value.
struct Merged {
    ConfigMerge::Problem problem;
    std::string message;
    Args args;  // without the program's name
};

// Runs ConfigMerge on commandLine as main would receive it, then copies the result out. The argv
// array points into commandLine's own strings, so the by-value parameter must stay unchanged while
// ConfigMerge is built from it.
Merged Merge(Args commandLine)
{
    // argv[0] is the program's name, as in main. It is checked below to come back unchanged, and
    // it is left out of Merged::args.
    commandLine.insert(commandLine.begin(), "prog");
    std::vector<char*> argv;
    for (std::string& arg : commandLine)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    ConfigMerge merge(static_cast<int>(commandLine.size()), argv.data(), kHelp);
    Merged merged{merge.problem(), merge.message(), {}};
    // Starting at 1 skips the program's name. The merged argv can be longer than the one given,
    // since the file's options are added to it.
    for (int i = 1; i < merge.argc(); ++i)
        merged.args.emplace_back(merge.argv()[i]);
    // Even after the file's options are spliced in, argv[argc] must stay a null pointer.
    EXPECT_EQ(merge.argv()[merge.argc()], nullptr) << "argv ends with a null pointer";
    EXPECT_EQ(std::string(merge.argv()[0]), "prog");
    return merged;
}

TEST(LongOptionsOfHelp, EachOptionOnceWithWhetherItTakesAValue)
{
    std::vector<std::pair<std::string, bool>> found;
    for (const LongOption& option : LongOptionsOfHelp(kHelp))
        found.emplace_back(option.name, option.takesValue);
    // Each long option is listed once, in the order the help first names it. --submit appears
    // twice, first bare and then with FILE..., yet it counts once, as a flag. --not-an-option,
    // seen only on a continuation line, is not taken as an option.
    const std::vector<std::pair<std::string, bool>> expected{
        {"json", false},    {"connect", true}, {"record", true}, {"submit", false},
        {"sids-url", true}, {"config", true},  {"help", false},  {"version", false}};
    EXPECT_EQ(found, expected);
}

TEST(ConfigMerge, TheFileStandsForTheOptionsItSets)
{
    // One row per case: the file's text, the rest of the command line, and the arguments
    // ConfigMerge should hand on, in which --config and its file name no longer appear.
    const struct {
        const char* name;
        std::string text;
        Args commandLine;  // --config FILE is added first
        Args expected;
    } cases[] = {
        {"values", "connect = 127.0.0.1:8001\nrecord = /var/lib/norvane-decoder/station.kss\n", {},
         {"--connect", "127.0.0.1:8001", "--record", "/var/lib/norvane-decoder/station.kss"}},
        {"yes gives the option, no leaves it out", "json = yes\nsubmit = no\n", {}, {"--json"}},
        {"yes and no in any letter case", "json = YES\nsubmit = No", {}, {"--json"}},
        {"blanks, tabs, CR LF and a byte-order mark",
         "\xEF\xBB\xBF  connect\t=\t127.0.0.1:8001  \r\n\r\n\tjson=yes\r\n", {},
         {"--connect", "127.0.0.1:8001", "--json"}},
        {"comment lines and blank lines", "# connect = 10.0.0.1\n\n   # json = yes\nrecord = a.kss\n", {},
         {"--record", "a.kss"}},
        {"a value keeps its inner blanks, = and #", "sids-url = http://127.0.0.1:8/a=b#c d\n", {},
         {"--sids-url", "http://127.0.0.1:8/a=b#c d"}},
        {"an empty file", "", {"pass.kss"}, {"pass.kss"}},
        {"the file's options go before the command line's", "json = yes\n", {"a.kss", "b.kss"},
         {"--json", "a.kss", "b.kss"}},
        {"the command line's value wins", "record = file.kss\njson = yes\n", {"--record", "line.kss"},
         {"--json", "--record", "line.kss"}},
        {"the command line's flag wins over no", "json = no\n", {"--json"}, {"--json"}},
        {"a value that looks like an option is a value",
         "json = yes\nrecord = file.kss\n", {"--record", "--json"}, {"--json", "--record", "--json"}},
        {"after -- nothing is an option", "record = file.kss\n", {"--", "--record", "x"},
         {"--record", "file.kss", "--", "--record", "x"}},
    };
    // Example, 'the command line's value wins': the file gives record file.kss and json, and the
    // command line gives --record line.kss. The file's record is dropped and its json goes first,
    // giving --json --record line.kss.
    for (const auto& c : cases) {
        ScratchDir dir;
        Args commandLine{"--config", dir.write("station.conf", Text(c.text))};
        commandLine.insert(commandLine.end(), c.commandLine.begin(), c.commandLine.end());
        const Merged merged = Merge(commandLine);
        EXPECT_EQ(merged.problem, ConfigMerge::Problem::None) << c.name << ": " << merged.message;
        EXPECT_EQ(merged.args, c.expected) << c.name;
    }
}

// In this command line the first --config is the value of --record and the second comes after --,
// so neither names a file and every argument passes through untouched.
TEST(ConfigMerge, WithoutConfigTheCommandLineStaysAsItIs)
{
    const Args commandLine{"--json", "--record", "--config", "-", "--", "--config"};
    const Merged merged = Merge(commandLine);
    EXPECT_EQ(merged.problem, ConfigMerge::Problem::None);
    EXPECT_EQ(merged.args, commandLine) << "--config as a value and after -- is no config file";
}

// Mistakes in using --config itself are Usage problems. They are told apart from File problems,
// which concern a file's content or its reading.
TEST(ConfigMerge, ConfigTheWrongWayIsAUsageError)
{
    ScratchDir dir;
    const std::string file = dir.write("a.conf", Text("json = yes\n"));
    const struct {
        Args commandLine;
        const char* message;
    } cases[] = {
        {{"--config"}, "--config needs a file name"},
        {{"--config", file, "--config", file}, "--config is given twice"},
    };
    for (const auto& c : cases) {
        const Merged merged = Merge(c.commandLine);
        EXPECT_EQ(merged.problem, ConfigMerge::Problem::Usage) << c.message;
        EXPECT_EQ(merged.message, c.message);
    }
}

// A refusal names the file and the line, and nothing of the file is used.
TEST(ConfigMerge, ABadLineRefusesTheFile)
{
    // A key must match a long option exactly, with no leading dashes and in the help's letter
    // case, while yes and no take any case. Comment and blank lines still count toward the line
    // number. A CR is allowed only in a CR LF ending. A key set twice is refused even when its two
    // values differ.
    const struct {
        std::string text;
        std::string problem;  // after "FILE:"
    } cases[] = {
        {"json = yes\njsn = yes\n", "2: unknown option 'jsn'"},
        {"--json = yes\n", "1: unknown option '--json'"},
        {"Json = yes\n", "1: unknown option 'Json'"},
        {"# a comment\n\nconnect 127.0.0.1:8001\n", "3: not a line of the form key = value"},
        {" = yes\n", "1: not a line of the form key = value"},
        {"json = 1\n", "1: json takes yes or no"},
        {"json =\n", "1: json takes yes or no"},
        {"record = \n", "1: record needs a value"},
        {"record = a\x01.kss\n", "1: the line holds a control character"},
        {"json = yes\r\nrecord = a\rb\r\n", "2: the line holds a control character"},
        {"json = yes\nsubmit = no\njson = no\n", "3: json is set twice (first on line 1)"},
        {"config = other.conf\n", "1: config goes on the command line only"},
        {"help = yes\n", "1: help goes on the command line only"},
        {"version = no\n", "1: version goes on the command line only"},
    };
    // --json on the command line would win over the file's json, yet the file is still refused as
    // a whole rather than read around its bad line.
    for (const auto& c : cases) {
        ScratchDir dir;
        const std::string file = dir.write("station.conf", Text(c.text));
        const Merged merged = Merge({"--config", file, "--json"});
        EXPECT_EQ(merged.problem, ConfigMerge::Problem::File) << c.problem;
        // The message is the file's path and a colon, followed by the case's text, which starts
        // with the line number.
        EXPECT_EQ(merged.message, file + ":" + c.problem);
    }
}

// Builds comment lines of exactly `bytes` bytes. Whole 80-byte lines ('#', 78 dashes and a
// newline) are added while another fits, and a last line takes the rest. For 170 bytes, two lines
// reach 160, and the last line is '#', 8 dashes and a newline. The rest must be at least 2 bytes.
std::string Comments(std::size_t bytes)
{
    std::string text;
    while (text.size() + 80 <= bytes)
        text += "#" + std::string(78, '-') + "\n";
    text += "#" + std::string(bytes - text.size() - 2, '-') + "\n";
    return text;
}

// Only a regular file of at most 64 KiB is read: a FIFO without a writer is
// refused at once, not waited on.
TEST(ConfigMerge, OnlyASmallRegularFileIsRead)
{
    ScratchDir dir;
    // kOptionFileLimit - 11 bytes of comments plus the 11 bytes of 'json = yes\n' make exactly the
    // limit, which the assertion confirms before the file is relied on.
    const std::string full = dir.write("full.conf", Text(Comments(kOptionFileLimit - 11) + "json = yes\n"));
    ASSERT_EQ(std::filesystem::file_size(full), kOptionFileLimit);
    EXPECT_EQ(Merge({"--config", full}).args, Args{"--json"}) << "a file of exactly 64 KiB";

    // Built the same way, this file is one byte over the limit.
    const std::string big = dir.write("big.conf", Text(Comments(kOptionFileLimit - 10) + "json = yes\n"));
    const std::string fifo = dir.path("fifo.conf");
    // Opening a FIFO that has no writer for reading would block. The case expects a refusal before
    // any such wait.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string link = dir.path("link.conf");
    // The link leads to a device whose reads never end, so only a check of the file's kind keeps
    // it from being read. The directory itself joins the loop as another path that is not a
    // regular file.
    std::filesystem::create_symlink("/dev/zero", link);
    for (const std::string& path : {big, fifo, link, dir.path()}) {
        // Merging on another thread lets the wait below catch a blocking open: the merge must be
        // ready within 10 seconds.
        auto merging = std::async(std::launch::async, [&] { return Merge({"--config", path}); });
        ASSERT_EQ(merging.wait_for(std::chrono::seconds(10)), std::future_status::ready) << path << " blocks";
        const Merged merged = merging.get();
        EXPECT_EQ(merged.problem, ConfigMerge::Problem::File) << path;
        EXPECT_EQ(merged.message, path + ": not a regular file of at most 64 KiB");
    }

    const std::string missing = dir.path("missing.conf");
    // A path that cannot be opened at all gets a different message, which quotes the path and the
    // system's error text instead of the size and kind rule.
    EXPECT_EQ(Merge({"--config", missing}).message, "cannot read '" + missing + "': No such file or directory");
}

}  // namespace
}  // namespace norvane::testing
