// The sample-log tool, run as users run it.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/tools/program_run.h"

namespace norvane::testing {
namespace {

// Runs the tool at MAKE_SAMPLE_LOG_PATH with LC_ALL set to C, so the locale does not change the
// messages compared below. A non-empty stdoutTo names where standard output goes.
ProgramRun MakeSampleLog(const std::vector<std::string>& args, const std::string& stdoutTo = "")
{
    return RunProgram(MAKE_SAMPLE_LOG_PATH, args, {{"LC_ALL", "C"}}, stdoutTo);
}

TEST(MakeSampleLog, AnswersHelpAndRefusesUnknownOptionsWithoutWritingALog)
{
    ScratchDir dir;
    const std::filesystem::path cwd = std::filesystem::current_path();
    // Runs in an empty scratch folder, so any file the tool writes shows up in the check at the
    // end of each case.
    std::filesystem::current_path(dir.path());
    const struct {
        const char* name;
        std::vector<std::string> args;
        int status;
        const char* outStarts;  // nullptr: standard output stays empty
        const char* errHolds;   // nullptr: standard error stays empty
    } cases[] = {
        {"--help", {"--help"}, 0, "usage: make_sample_log", nullptr},
        {"--help after a file name", {"pass.kss", "--help"}, 0, "usage: make_sample_log", nullptr},
        {"unknown long option", {"--beacons", "5"}, 2, nullptr, "unknown option '--beacons'"},
        {"unknown short option", {"-n", "pass.kss"}, 2, nullptr, "unknown option '-n'"},
        {"no file", {}, 2, nullptr, "usage: make_sample_log"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = MakeSampleLog(c.args);
        EXPECT_EQ(run.status, c.status) << c.name << ": " << run.err;
        if (c.outStarts)
            EXPECT_EQ(run.out.rfind(c.outStarts, 0), 0u) << c.name << ": " << run.out;
        else
            EXPECT_EQ(run.out, "") << c.name;
        if (c.errHolds)
            EXPECT_NE(run.err.find(c.errHolds), std::string::npos) << c.name << ": " << run.err;
        else
            EXPECT_EQ(run.err, "") << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << c.name << " wrote a file";
    }

    // A file whose name begins with "-" is still written after "--".
    const ProgramRun dashed = MakeSampleLog({"--", "-pass.kss", "3"});
    EXPECT_EQ(dashed.status, 0) << dashed.err;
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.path("-pass.kss")));
    std::filesystem::current_path(cwd);
}

TEST(MakeSampleLog, HelpToAFullDeviceFails)
{
    // Every write to /dev/full fails, so help must report the failure and exit 1 instead of 0.
    const ProgramRun run = MakeSampleLog({"--help"}, "/dev/full");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("writing to standard output failed"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace norvane::testing
