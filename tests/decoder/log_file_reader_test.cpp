// Which reader a file goes to, decided by its content.
#include <gtest/gtest.h>

#include "decoder/field_table.h"
#include "decoder/log_file_reader.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(LogForm, IsToldByContent)
{
    const std::string exportLine = "2017-04-01 04:17:58|" + Hex(Beacon(1), 1);
    struct Case {
        const char* name;
        std::string head;
        LogForm form;
    };
    const std::vector<Case> cases{
        {"KISS log", AsText(Kiss({samples::StampFrame("2017-07-11 12:34:56"), Beacon(1)})), LogForm::Kiss},
        {"empty file", "", LogForm::Kiss},
        {"export", exportLine + "\n" + exportLine + "\n", LogForm::FrameExport},
        {"export with CR LF and a blank first line", "\r\n" + exportLine + "\r\n", LogForm::FrameExport},
        {"export whose first line is malformed", "2017-02-30 04:17:58|0\n" + exportLine + "\n", LogForm::FrameExport},
        {"export cut inside its first line", exportLine.substr(0, 30), LogForm::FrameExport},
        {"time and bar, then a KISS frame", exportLine + "\n" + AsText(Kiss({Beacon(1)})), LogForm::Kiss},
        {"text without a time", "hello|00\n", LogForm::Kiss},
        {"time without a bar", "2017-04-01 04:17:58 00\n", LogForm::Kiss},
        {"JSON array", "[{\"frame\": \"00\"}]", LogForm::NetworkAnswer},
        {"JSON array after blanks and a byte-order mark", "\xEF\xBB\xBF \r\n\t[]", LogForm::NetworkAnswer},
        {"JSON object", "{\"results\": []}", LogForm::Kiss},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectLogForm(c.head), c.form) << c.name;
}

TEST(LogForm, NotesSayWhatWasSkipped)
{
    EXPECT_EQ(SkippedNote("pass.csv", {3, 17}), "pass.csv: 3 lines skipped, first at line 17");
    EXPECT_EQ(SkippedNote("answer.json", {2, 0}), "answer.json: 2 items skipped");
    EXPECT_EQ(SkippedNote("answer.json", {1, 0}), "answer.json: 1 item skipped");
    EXPECT_EQ(SkippedNote("pass.csv", {0, 0}), "");
}

TEST(LogForm, AFileThatCannotBeOpenedIsReportedAndChangesNothing)
{
    ScratchDir dir;
    TelemetryState state;
    RecordingWindow window;
    InitFieldTable(state, window);
    window.calls.clear();
    for (const std::string& path : {dir.path("missing.csv"), dir.path()}) {
        std::string note = "stale";
        const ReadResult read = ReadLogFile(state, path, window, FileKinds::Any, nullptr, &note);
        EXPECT_EQ(read.end, ReadEnd::NotOpened) << path;
        EXPECT_TRUE(read.error) << path;
        EXPECT_EQ(note, "") << path;
    }
    EXPECT_EQ(state.RecordCount, 0);
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "select 3"), 0);
}

}  // namespace
}  // namespace norvane::testing
