// Which reader a file goes to, decided by its content, and how reads of
// exports and answers end: as KISS reads do, through the same byte source.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <deque>
#include <numeric>

#include "decoder/field_table.h"
#include "decoder/log_file_reader.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

// Turns bytes into text one byte per char, so a built KISS log can be passed to DetectLogForm as a
// file head.
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST(LogForm, IsToldByContent)
{
    // Hex from position 1 leaves out the command byte, so the line carries the frame's bytes after
    // it.
    const std::string exportLine = "2017-04-01 04:17:58|" + Hex(Beacon(1), 1);
    struct Case {
        const char* name;
        std::string head;
        LogForm form;
    };
    // An export is still told from a malformed or cut-off first line. A time and a bar followed by
    // a KISS frame is still KISS. Only a JSON array, even after a byte-order mark and blanks, is a
    // network answer; an object falls back to KISS, as an empty file does.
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
    // Cleared after InitFieldTable so that the count below sees only calls made by the failed
    // reads.
    window.calls.clear();
    // A missing file and a directory both end as NotOpened with an error. The note starts as
    // "stale" to show that a failed read empties it rather than leaving it as it was.
    for (const std::string& path : {dir.path("missing.csv"), dir.path()}) {
        std::string note = "stale";
        const ReadResult read = ReadLogFile(state, path, window, FileKinds::Any, nullptr, &note);
        EXPECT_EQ(read.end, ReadEnd::NotOpened) << path;
        EXPECT_TRUE(read.error) << path;
        EXPECT_EQ(note, "") << path;
    }
    EXPECT_EQ(state.RecordCount, 0);
    EXPECT_EQ(std::count(window.calls.begin(), window.calls.end(), "select 3"), 0);

    // A FIFO is refused under RegularOnly even though its name looks like an export.
    const std::string fifo = dir.path("export.csv");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadLogFile(state, fifo, window, FileKinds::RegularOnly).end, ReadEnd::NotOpened)
        << "the window's open takes regular files only, whatever their form";
}

// Hands out its pieces in order, then ends or fails with `failure`; knows
// its size, as a regular file does.
class PiecesSource : public ByteSource {
public:
    // The size is summed before any piece is consumed, so expectedSize keeps reporting the whole
    // length while read shrinks the pieces.
    PiecesSource(std::deque<std::string> pieces, std::error_code failure)
        : pieces_(std::move(pieces)), failure_(failure)
    {
        for (const std::string& piece : pieces_)
            size_ += piece.size();
    }
    // Each call copies from the front piece only and never crosses into the next. With pieces
    // {"abcd","ef"} and size 3 it returns "abc", then "d", then "ef", then 0 with `failure_`. An
    // empty failure code makes that last 0 a clean end.
    std::size_t read(std::uint8_t* buffer, std::size_t size, std::error_code& error) override
    {
        // Cleared on every call so that only the final empty read carries the failure.
        error.clear();
        if (pieces_.empty()) {
            error = failure_;
            return 0;
        }
        std::string& piece = pieces_.front();
        const std::size_t count = std::min(size, piece.size());
        std::copy_n(piece.begin(), count, buffer);
        piece.erase(0, count);
        if (piece.empty())
            pieces_.pop_front();
        return count;
    }
    std::optional<std::uint64_t> expectedSize() const override { return size_; }

private:
    std::deque<std::string> pieces_;
    std::error_code failure_;
    std::uint64_t size_ = 0;
};

// Notes every report and stops once `limit` bytes count as read.
class NotingMonitor : public ReadMonitor {
public:
    explicit NotingMonitor(std::uint64_t limit) : limit_(limit) {}
    // Keeps going while `bytesRead` stays below the limit. With a limit of 1, the first report of
    // any bytes stops the read; UINT64_MAX never stops it.
    bool KeepReading(std::uint64_t bytesRead, std::optional<std::uint64_t> expected) override
    {
        reports.push_back(bytesRead);
        lastExpected = expected;
        return bytesRead < limit_;
    }
    std::vector<std::uint64_t> reports;
    std::optional<std::uint64_t> lastExpected;

private:
    std::uint64_t limit_;
};

// Export lines of beacons first.. in turn, one second apart.
std::string ExportLines(int first, int count)
{
    std::string text;
    for (int i = first; i < first + count; ++i) {
        char time[32];
        // The time is counted from index i. For example, i = 75 gives 10:01:15, and the beacon's
        // timestamp is i itself, so BeaconIds reads the ids back as 0, 1, 2, and so on.
        std::snprintf(time, sizeof time, "2021-01-05 %02d:%02d:%02d|", 10 + i / 3600, i / 60 % 60, i % 60);
        text += time + Hex(Beacon(static_cast<std::uint32_t>(i)), 1) + "\n";
    }
    return text;
}

class LogReadEnds : public ::testing::Test {
protected:
    void SetUp() override { InitFieldTable(state, window); }
    // Ids from `first` up to `first + count - 1`; Range(0, 3) is {0, 1, 2}.
    static std::vector<int> Range(int first, int count)
    {
        std::vector<int> ids(static_cast<std::size_t>(count));
        std::iota(ids.begin(), ids.end(), first);
        return ids;
    }

    TelemetryState state;
    WindowOps window;
};

TEST_F(LogReadEnds, ExportsAndAnswersEndAsKissReadsDo)
{
    const std::error_code io = std::make_error_code(std::errc::io_error);
    const std::string three = ExportLines(0, 3);
    // Three whole lines plus 40 bytes of a fourth, so the failure comes in the middle of a line.
    const std::string cut = three + ExportLines(3, 1).substr(0, 40);  // the fourth line cut by the failure
    const auto answerItem = [](std::uint32_t beacon) {
        return R"({"frame": ")" + Hex(Beacon(beacon), 1) + R"(", "timestamp": "2021-01-05T22:28:09Z"})";
    };
    const std::string answer = "[" + answerItem(7) + ", " + answerItem(8) + "]";
    // The offset where the second item starts, used to cut the answer either inside that item or
    // just before it.
    const std::size_t second = answer.find(answerItem(8));
    struct Case {
        const char* name;
        std::deque<std::string> pieces;
        std::error_code failure;
        std::uint64_t stopAt;
        ReadEnd end;
        std::vector<int> beacons;
    };
    // A stop limit of 1 ends the read at its first report of bytes, so nothing is decoded. A
    // failure with no pieces fails before any byte arrives.
    const Case cases[] = {
        {"export read whole", {three}, {}, UINT64_MAX, ReadEnd::Complete, {0, 1, 2}},
        {"export failing after a cut line: the whole lines are read", {cut}, io, UINT64_MAX, ReadEnd::ReadFailed,
         {0, 1, 2}},
        {"export stopped while its bytes are read: none of it", {three.substr(0, 100), three.substr(100)}, {}, 1,
         ReadEnd::Stopped, {}},
        {"answer read whole", {answer}, {}, UINT64_MAX, ReadEnd::Complete, {7, 8}},
        {"answer cut short by a failure: the whole items are read", {answer.substr(0, second + 60)}, io, UINT64_MAX,
         ReadEnd::ReadFailed, {7}},
        {"answer stopped while its bytes are read: none of it", {answer.substr(0, second), answer.substr(second)}, {},
         1, ReadEnd::Stopped, {}},
        {"failing at the first read", {}, io, UINT64_MAX, ReadEnd::ReadFailed, {}},
    };
    for (const Case& c : cases) {
        // The store is shared by all cases, so it is emptied before each one.
        state.RecordCount = 0;
        PiecesSource source(c.pieces, c.failure);
        NotingMonitor monitor(c.stopAt);
        const ReadResult result = ReadLog(state, source, window, &monitor);
        EXPECT_EQ(result.end, c.end) << c.name;
        // An error is expected only when the read failed; Complete and Stopped carry an empty
        // code.
        EXPECT_EQ(result.error, c.end == ReadEnd::ReadFailed ? io : std::error_code()) << c.name;
        EXPECT_EQ(BeaconIds(state), c.beacons) << c.name;
    }
}

// The same beacons as an answer: items oldest first, one second apart.
std::string AnswerItems(int first, int count)
{
    // Items are separated by ",\n" before each item except the first, and use ISO times ending in
    // Z and counted from the index as in ExportLines.
    std::string text = "[";
    for (int i = first; i < first + count; ++i) {
        char time[32];
        std::snprintf(time, sizeof time, "2021-01-05T%02d:%02d:%02dZ", 10 + i / 3600, i / 60 % 60, i % 60);
        text += std::string(i > first ? ",\n" : "") + R"({"frame": ")" + Hex(Beacon(static_cast<std::uint32_t>(i)), 1) +
                R"(", "observer": "A", "timestamp": ")" + time + R"("})";
    }
    return text + "]";
}

TEST_F(LogReadEnds, ExportsAndAnswersShowSteadyProgressAndStopWhileTheyAreDecoded)
{
    for (const auto& [name, text] : {std::pair{"export", ExportLines(0, 1200)}, {"answer", AnswerItems(0, 1200)}}) {
        // In pieces, as a file is read.
        std::deque<std::string> pieces;
        // 4096-byte pieces, so each read call of the source returns at most one piece.
        for (std::size_t at = 0; at < text.size(); at += 4096)
            pieces.push_back(text.substr(at, 4096));
        {
            state.RecordCount = 0;
            PiecesSource source(pieces, {});
            NotingMonitor monitor(UINT64_MAX);
            ASSERT_TRUE(ReadLog(state, source, window, &monitor)) << name;
            ASSERT_EQ(state.RecordCount, 1200) << name;
            EXPECT_TRUE(std::is_sorted(monitor.reports.begin(), monitor.reports.end()))
                << name << ": progress never goes back";
            // Reports at or below half the text size count as reading reports. The test expects at
            // least one per piece there, more than two reports after that point from the decoding,
            // and a last report above three quarters of the size.
            const auto reading = std::count_if(monitor.reports.begin(), monitor.reports.end(),
                                               [&](std::uint64_t done) { return done <= text.size() / 2; });
            EXPECT_GE(static_cast<std::size_t>(reading), pieces.size()) << name << ": every piece read reports";
            EXPECT_GT(monitor.reports.size() - static_cast<std::size_t>(reading), 2u)
                << name << ": the decoding reports as it goes";
            EXPECT_LE(monitor.reports.back(), text.size()) << name;
            EXPECT_GT(monitor.reports.back(), text.size() * 3 / 4) << name << ": the decoding is the second half";
            EXPECT_EQ(monitor.lastExpected, text.size()) << name;
        }
        // Past the read's half, the stop falls within the decoding: the
        // lines or items decoded before it stay, oldest first.
        state.RecordCount = 0;
        PiecesSource source(pieces, {});
        // Three quarters of the size lies above the half reached by reading, so this stop falls
        // while the lines or items are being decoded.
        NotingMonitor monitor(text.size() * 3 / 4);
        EXPECT_EQ(ReadLog(state, source, window, &monitor).end, ReadEnd::Stopped) << name;
        ASSERT_GT(state.RecordCount, 0) << name;
        ASSERT_LT(state.RecordCount, 1200) << name;
        // The records kept must be exactly beacons 0 to RecordCount − 1, a prefix kept in order
        // with nothing skipped.
        EXPECT_EQ(BeaconIds(state), Range(0, state.RecordCount)) << name;
    }
}

}  // namespace
}  // namespace norvane::testing
