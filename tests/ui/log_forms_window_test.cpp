// The window with the network's exports and with Count Each Beacon Once.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QFileInfo>
#include <QRegularExpression>

#include "window_fixture.h"

namespace norvane {
namespace {

using testing::WindowUnderTest;

// Builds one export line: the time, a '|', the beacon frame from samples::BeaconFrame in
// upper-case hex with two digits per byte, and a closing "\r\n". Only counters[1] is set from
// `packets`; the tests read that value back through testing::kPacketsSentField. For example, frame
// bytes {b0, 0x0a, 0xff} give "0AFF".
std::string ExportLine(const std::string& time, std::uint16_t packets)
{
    samples::BeaconContent b;
    b.counters[1] = packets;
    const std::vector<std::uint8_t> frame = samples::BeaconFrame(b);
    std::string hex;
    // The loop starts at index 1, so the frame's first byte never appears in the hex.
    for (std::size_t i = 1; i < frame.size(); ++i)
        hex += QStringLiteral("%1").arg(frame[i], 2, 16, QLatin1Char('0')).toUpper().toStdString();
    return time + "|" + hex + "\r\n";
}

// Binary mode keeps "\r\n" unchanged on disk. The stream is a temporary that is closed at the end
// of the statement, so the file is complete before any Open reads it.
void WriteText(const QString& path, const std::string& text) { std::ofstream(path.toStdString(), std::ios::binary) << text; }

// Records are numbered from 1 to RecordCount in store order, so an empty store gives an empty
// vector. Each value is cast to int for comparison with literal lists.
std::vector<int> PacketsSent(const TelemetryState& state)
{
    std::vector<int> values;
    for (int n = 1; n <= state.RecordCount; ++n)
        values.push_back(static_cast<int>(state.record(n).Values[testing::kPacketsSentField]));
    return values;
}

// `logs` is declared before `w`, so the window is destroyed before the temporary folder it reads
// from is removed.
class LogForms : public ::testing::Test {
protected:
    QString LogPath(const QString& name) const { return logs.filePath(name); }
    // Text4 is the window's status line.
    QString Status() const { return w.window->findChild<QLineEdit*>("Text4")->text(); }
    QAction* CountOnce() const { return w.window->findChild<QAction*>("MenuFileCountOnce"); }

    QTemporaryDir logs;
    WindowUnderTest w;
};

TEST_F(LogForms, AnExportOpensLikeALogAndTheStatusCountsItsSkippedLines)
{
    WriteText(LogPath("pass.csv"), ExportLine("2021-01-05 22:28:09", 2) + "\r\n" + ExportLine("2021-01-05 22:28:01", 1) +
                                       "2021-01-05 22:28:02|0\r\n");
    WriteText(LogPath("quiet.csv"), ExportLine("2021-01-05 23:00:00", 3));
    w.Open({LogPath("quiet.csv"), LogPath("pass.csv")});

    // Inside pass.csv the 22:28:01 beacon comes before the 22:28:09 one, although it is written
    // after it. quiet.csv's beacon follows as the third record.
    EXPECT_EQ(PacketsSent(w.state), std::vector<int>({1, 2, 3}));
    EXPECT_EQ(w.window->fieldValueText(testing::kPacketsSentField), "1") << "the first record is shown";
    // quiet.csv is named first in the choice but read after pass.csv, yet the status still shows
    // pass.csv's note.
    EXPECT_EQ(Status(), "pass.csv: 1 line skipped, first at line 4")
        << "the note stays after a later file of the load";

    // "XY" is not hex and the line ends with a bare "\n", so this time quiet.csv's only line is
    // skipped too.
    WriteText(LogPath("quiet.csv"), "2021-01-05 23:00:00|XY\n");
    w.prompts->answers.push_back(std::nullopt);  // reads the same choice again
    // The reload joins the notes of its own files with "; " in reading order and drops the note
    // left by the earlier load.
    w.window->MenuFileOpen_Click();
    EXPECT_EQ(Status(), "pass.csv: 1 line skipped, first at line 4; quiet.csv: 1 line skipped, first at line 1")
        << "notes of one load, none of the load before";
}

// A saved answer's item for a beacon of `packets`, heard by `observer`.
std::string AnswerItem(const std::string& time, std::uint16_t packets, const std::string& observer)
{
    // The time is 19 characters, so with the '|' the hex starts at offset 20. substr(20, size -
    // 22) also drops the trailing "\r\n": a line of 20 + n + 2 characters leaves exactly the n hex
    // digits.
    const std::string line = ExportLine("2021-01-05 00:00:00", packets);
    const std::string hex = line.substr(20, line.size() - 22);
    // The raw strings keep the JSON quotes unescaped. `observer` and `time` are inserted byte for
    // byte, which lets the test place a Latin-1 byte in an item.
    return R"({"frame": ")" + hex + R"(", "observer": ")" + observer + R"(", "timestamp": ")" + time + R"("})";
}

TEST_F(LogForms, AnAnswerCutShortOpensWithItsWholeItemsAndTheStatusSaysWhereItEnds)
{
    // Newest first, one observer's name in Latin-1 rather than UTF-8, and the
    // fourth item cut inside its frame.
    const std::string fourth = AnswerItem("2021-01-05T22:28:04Z", 4, "A");
    // The items are written newest first, yet the store comes out oldest first as 1, 2, 3. The cut
    // fourth item adds no record.
    WriteText(LogPath("answer.json"), "[" + AnswerItem("2021-01-05T22:28:03Z", 3, "A") + ",\n" +
                                          AnswerItem("2021-01-05T22:28:02Z", 2, "M\xfcLLER") + ",\n" +
                                          AnswerItem("2021-01-05T22:28:01Z", 1, "A") + ",\n" + fourth.substr(0, 60));
    w.Open({LogPath("answer.json")});

    EXPECT_EQ(PacketsSent(w.state), std::vector<int>({1, 2, 3}));
    // Record 2 is the 22:28:02 item. Its byte 0xFC is not valid UTF-8 and shows up as '?'.
    EXPECT_EQ(w.state.record(2).AuxText, "M?LLER") << "the bad byte is replaced, its item read";
    // Text2 shows the shown record's position and the record count.
    EXPECT_EQ(w.window->findChild<QLineEdit*>("Text2")->text(), "#1 / 3");
    EXPECT_EQ(Status(), "answer.json: ends early after 3 items");
}

TEST_F(LogForms, CountEachBeaconOnceIsACheckableFileItemOffAtFirstStart)
{
    QAction* item = CountOnce();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(testing::Caption(item), "Count Each Beacon Once");
    EXPECT_TRUE(item->isCheckable());
    EXPECT_FALSE(item->isChecked());
    QMenu* file = w.window->findChild<QMenu*>("MnuFile");
    ASSERT_NE(file, nullptr);
    // The action must be an item of the File menu itself, not merely a child object of the window.
    EXPECT_TRUE(file->actions().contains(item));
}

TEST_F(LogForms, ThreeStationsOfOnePassGiveEachBeaconOnceWithTheOptionOn)
{
    // Beacon 1 is heard by a.csv and b.csv, beacon 2 by a.csv and c.csv, and beacon 3 by b.csv and
    // c.csv, each pair a second or ten seconds apart.
    WriteText(LogPath("a.csv"), ExportLine("2021-01-05 22:28:01", 1) + ExportLine("2021-01-05 22:28:11", 2));
    WriteText(LogPath("b.csv"), ExportLine("2021-01-05 22:28:02", 1) + ExportLine("2021-01-05 22:28:21", 3));
    WriteText(LogPath("c.csv"), ExportLine("2021-01-05 22:28:12", 2) + ExportLine("2021-01-05 22:28:22", 3));
    const QStringList pass{LogPath("a.csv"), LogPath("b.csv"), LogPath("c.csv")};

    w.Open(pass);
    // With the option off, the records follow file order: a.csv's 1, 2, then b.csv's 1, 3, then
    // c.csv's 2, 3.
    EXPECT_EQ(PacketsSent(w.state), std::vector<int>({1, 2, 1, 3, 2, 3})) << "off: every copy";

    // Triggering the checkable action turns it on. The same choice is then opened again.
    CountOnce()->trigger();
    w.Open(pass);
    EXPECT_EQ(PacketsSent(w.state), std::vector<int>({1, 2, 3}));
    // A merged record's AuxText lists the files that heard the beacon, joined by ", ".
    EXPECT_EQ(w.state.record(2).AuxText, "a.csv, c.csv");
    // Beacon 3 was heard at 22:28:21 in b.csv and at 22:28:22 in c.csv. The merged record keeps
    // the earlier time.
    EXPECT_EQ(w.state.record(3).RxTime, "2021-01-05 22:28:21");
}

TEST_F(LogForms, CountEachBeaconOnceIsRememberedForTheNextRun)
{
    CountOnce()->trigger();
    ASSERT_TRUE(CountOnce()->isChecked());

    TelemetryState state;
    // A second Form1 built on the same folders stands for the next run. It must pick up the choice
    // from its own settings and copy it into its TelemetryState.
    Form1 next(state, StartupPlaces{w.programDir.path(), w.configDir.path(), w.programDir.path()});
    EXPECT_TRUE(next.findChild<QAction*>("MenuFileCountOnce")->isChecked());
    EXPECT_TRUE(state.CountEachBeaconOnce);
    EXPECT_FALSE(QFileInfo::exists(w.programDir.filePath("conf.ini"))) << "conf.ini is never written";
    EXPECT_FALSE(QFileInfo::exists(w.configDir.filePath("conf.ini")));

    // Turning the option off is saved the same way, so a third window starts unchecked.
    next.findChild<QAction*>("MenuFileCountOnce")->trigger();
    TelemetryState third;
    Form1 after(third, StartupPlaces{w.programDir.path(), w.configDir.path(), w.programDir.path()});
    EXPECT_FALSE(after.findChild<QAction*>("MenuFileCountOnce")->isChecked());
}

TEST_F(LogForms, TheOpenDialogOffersTheExportsBesideTheLogs)
{
    // The filter follows Qt's file-dialog form: entries are separated by ";;", and each entry
    // holds a name followed by space-separated patterns in parentheses.
    const QStringList entries = LogFileFilter().split(QStringLiteral(";;"));
    ASSERT_GE(entries.size(), 2);
    EXPECT_EQ(entries.front(), "Log Files (*.kss)") << "the first choice is as before";
    const auto matches = [&](const QString& entry, const QString& name) {
        // section('(', 1) keeps everything after the first '(' and chopped(1) drops the closing
        // ')'. For example, "Log Files (*.kss)" gives "*.kss".
        const QString patterns = entry.section('(', 1).chopped(1);
        for (const QString& pattern : patterns.split(' '))
            if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern)).match(name).hasMatch())
                return true;
        return false;
    };
    const auto exports = std::find_if(entries.begin(), entries.end(),
                                      [](const QString& e) { return e.startsWith(QStringLiteral("SatNOGS")); });
    ASSERT_NE(exports, entries.end()) << LogFileFilter().toStdString();
    EXPECT_TRUE(matches(*exports, "43803-1234-20210105T222809Z-week.csv"));
    EXPECT_TRUE(matches(*exports, "answer.json"));
    EXPECT_FALSE(matches(*exports, "pass.kss"));
}

}  // namespace
}  // namespace norvane
