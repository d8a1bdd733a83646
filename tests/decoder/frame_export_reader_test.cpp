// The network's frame export: lines of time and hexadecimal frame, read
// oldest first, malformed lines passed over and counted.
#include <gtest/gtest.h>

#include "decoder/field_table.h"
#include "decoder/log_file_reader.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

// The export leaves out the KISS command byte.
std::string Line(const std::string& time, std::uint32_t beacon) { return time + "|" + Hex(Beacon(beacon), 1); }

// Fixture whose Read writes text to a file in the scratch directory and returns the reader's note.
// The note is empty when every line was taken, otherwise a summary that starts with the file name.
class FrameExport : public LogFileTest<RecordingWindow> {
protected:
    std::string Read(const std::string& text, const std::string& name = "pass.csv") { return ReadNote(name, text); }
};

TEST_F(FrameExport, LinesAreReadOldestFirstKeepingFileOrderAmongEqualTimes)
{
    const std::string text = Line("2017-04-01 04:18:30", 3) + "\r\n" +  //
                             "\r\n" +                                  // blank lines are allowed
                             Line("2017-04-01 04:17:58", 1) + "\n" +   //
                             Line("2017-04-01 04:18:30", 4) + "\n\n" + //
                             Line("2017-04-01 04:17:58", 2);            // no line end at the end
    EXPECT_EQ(Read(text), "");

    EXPECT_EQ(BeaconIds(state), std::vector<int>({1, 2, 3, 4}));
    EXPECT_EQ(state.record(1).RxTime, "2017-04-01 04:17:58");
    EXPECT_EQ(state.record(3).RxTime, "2017-04-01 04:18:30");
    EXPECT_EQ(state.record(1).LinkPath, "NV0SAT -> CQ    ");
    EXPECT_EQ(state.record(1).AuxText, "") << "an export names no observer";
    // Hex(..., 1) leaves out the first byte, so each export line holds 57 bytes. A FrameLength of
    // 58 shows the reader put a command byte back in front.
    EXPECT_EQ(state.FrameLength, 58) << "the frame got its command byte back";
    EXPECT_EQ(window.calls.back(), "refresh") << "the window is refreshed as after a KISS log";
}

TEST_F(FrameExport, LowerCaseHexAndAnExtensionOfAnotherFormAreRead)
{
    // Lower-cases the time and the hex digits alike. The time has no letters, so only the hex
    // changes.
    std::string line = Line("2021-01-05 22:28:09", 7);
    for (char& c : line)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The file ends in .kss yet is read as an export, so the format is chosen from the content and
    // not from the extension.
    Read(line + "\n", "looks-like-kiss.kss");
    EXPECT_EQ(BeaconIds(state), std::vector<int>({7}));
}

TEST_F(FrameExport, MalformedLinesAreSkippedWholeAndCounted)
{
    struct BadLine {
        const char* name;
        std::string line;
    };
    // good is a valid frame in hex, command byte left out, reused in every bad line.
    const std::string good = Hex(Beacon(9), 1);
    const std::vector<BadLine> bad{
        {"30 February", "2021-02-30 10:00:00|" + good},
        {"29 February of a common year", "2021-02-29 10:00:00|" + good},
        {"hour 24", "2021-01-05 24:00:00|" + good},
        {"second 60", "2021-01-05 23:59:60|" + good},
        {"month 13", "2021-13-05 10:00:00|" + good},
        {"T in place of the blank", "2021-01-05T10:00:00|" + good},
        {"odd number of digits", "2021-01-05 10:00:00|" + good + "A"},
        {"not hex", "2021-01-05 10:00:00|" + good.substr(2) + "G0"},
        {"empty frame", "2021-01-05 10:00:00|"},
        {"no bar", "2021-01-05 10:00:00 " + good},
        {"only a time", "2021-01-05 10:00:00"},
        {"text", "no frame here"},
        {"blank before the time", " 2021-01-05 10:00:00|" + good},
    };
    for (const BadLine& b : bad) {
        // Resets the store so the expected ids 1, 2 hold for each case on its own.
        InitFieldTable(state, window);
        // Line 1 is good, line 2 blank, line 3 bad, line 4 good, line 5 bad.
        const std::string text = Line("2021-01-05 09:00:00", 1) + "\n\n" + b.line + "\r\n" +
                                 Line("2021-01-05 11:00:00", 2) + "\n" + b.line + "\n";
        // Both bad lines are counted, and only the first one's line number is named.
        EXPECT_EQ(Read(text), "pass.csv: 2 lines skipped, first at line 3") << b.name;
        EXPECT_EQ(BeaconIds(state), std::vector<int>({1, 2})) << b.name << ": the good lines are read";
    }
}

TEST_F(FrameExport, OneSkippedLineIsNamedInTheSingular)
{
    EXPECT_EQ(Read(Line("2021-01-05 09:00:00", 1) + "\n" + "2021-01-05 09:00:00|0\n"),
              "pass.csv: 1 line skipped, first at line 2");
}

TEST_F(FrameExport, StampsOfTheExportCarryOnIntoTheNextKissLog)
{
    Read(Line("2021-01-05 09:00:00", 1) + "\n");
    // next.kss has no stamp frame of its own. Its beacon therefore takes the last receive time set
    // by the export, as checked below.
    ASSERT_TRUE(ReadLogFile(state, dir.write("next.kss", Kiss({Beacon(2)})), window));
    ASSERT_EQ(state.RecordCount, 2);
    EXPECT_EQ(state.record(2).RxTime, "2021-01-05 09:00:00");
}

}  // namespace
}  // namespace norvane::testing
