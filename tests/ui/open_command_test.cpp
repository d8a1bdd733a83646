/*
 * Tests of the "Open Kissfile" command and of the measure that limits how many files one choice
 * may hold. A WindowUnderTest's prompts object stands in for the dialogs. It hands out queued
 * answers (std::nullopt as cancel), records each dialog's start folder and each message, and runs
 * its whileChoosing hook while a load lets events run. The tests check that files are read in name
 * order regardless of letter case, and that a cancel re-reads the last accepted choice into an
 * emptied store. They also cover over-long choices, a missing file, loads without a beacon, the
 * "Count Each Beacon Once" reload, the frame log kept across loads, and a second load or Exit
 * arriving while a load waits. The ChoiceMeasure cases work out the 2048-character limit by hand.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

#include "ui/frame_log_model.h"
#include "window_fixture.h"

namespace norvane {
namespace {

using testing::List3Entries;
using testing::StatusText;
using testing::StoreTags;
using testing::WindowUnderTest;
using testing::WriteTaggedLog;

class OpenCommand : public ::testing::Test {
protected:
    QString LogPath(const QString& name) const { return logs.filePath(name); }
    QString Label(const char* name) const { return w.window->findChild<QLabel*>(name)->text(); }

    QTemporaryDir logs;
    WindowUnderTest w;
};

TEST_F(OpenCommand, ReadsTheChoiceInNameOrderWhateverTheLetterCase)
{
    // WriteTaggedLog's arguments are the number of records and the tag that StoreTags reads back
    // from each of them.
    WriteTaggedLog(LogPath("b.kss"), 2, 2);
    WriteTaggedLog(LogPath("A.kss"), 1, 1);
    WriteTaggedLog(LogPath("c.kss"), 3, 3);

    // The choice is given as b, c, A. The list and the store both come out A, b, c, so names are
    // compared regardless of letter case.
    w.Open({LogPath("b.kss"), LogPath("c.kss"), LogPath("A.kss")});

    EXPECT_EQ(List3Entries(*w.window), QStringList({LogPath("A.kss"), LogPath("b.kss"), LogPath("c.kss")}));
    EXPECT_EQ(StoreTags(w.state), std::vector<int>({1, 2, 2, 3, 3, 3})) << "records in reading order";
    // Text4 and InputPath both name the file read last, c.kss.
    EXPECT_EQ(w.state.InputPath, LogPath("c.kss").toStdString()) << "InputPath names the file read last";
    EXPECT_EQ(w.window->findChild<QLineEdit*>("Text4")->text(), LogPath("c.kss"));
}

TEST_F(OpenCommand, CancelReadsThePreviousChoiceAgainIntoAnEmptiedStore)
{
    WriteTaggedLog(LogPath("ten.kss"), 10, 1);
    WriteTaggedLog(LogPath("fifteen.kss"), 15, 2);
    w.Open({LogPath("ten.kss"), LogPath("fifteen.kss")});
    // A count of 25 is the 10 records plus the 15.
    ASSERT_EQ(w.state.RecordCount, 25);

    w.prompts->answers.push_back(std::nullopt);  // the user cancels
    w.window->MenuFileOpen_Click();

    // The count is 25 again, not 50, so the store was emptied before the choice was read again.
    EXPECT_EQ(w.state.RecordCount, 25) << "the same records decoded afresh, none twice";
    // The list shows the files in name order, not in the order they were chosen.
    EXPECT_EQ(List3Entries(*w.window), QStringList({LogPath("fifteen.kss"), LogPath("ten.kss")}));
}

TEST_F(OpenCommand, FirstUseCancelledReadsNothing)
{
    w.prompts->answers.push_back(std::nullopt);
    w.window->MenuFileOpen_Click();

    EXPECT_EQ(w.state.RecordCount, 0);
    EXPECT_TRUE(List3Entries(*w.window).isEmpty());
    for (int i = 0; i < kBeaconFields; ++i)
        EXPECT_EQ(w.window->fieldValueText(i), "") << "value box of field " << i;
    EXPECT_TRUE(w.prompts->messages.empty());
}

TEST_F(OpenCommand, TooManyFilesShowsTheMessageAndReadsNothing)
{
    WriteTaggedLog(LogPath("first.kss"), 4, 1);
    w.Open({LogPath("first.kss")});
    ASSERT_EQ(w.state.RecordCount, 4);

    // 60 names of 40 characters in one folder overflow the 2048 characters.
    QStringList many;
    // Each name is "pass-NN-" padded with 'x' to 36 characters plus ".kss", 40 in all. The 60
    // names alone, each with its NUL, need 60 * 41 = 2460 characters.
    for (int i = 0; i < 60; ++i)
        many << LogPath(QStringLiteral("pass-%1-").arg(i, 2, 10, QLatin1Char('0')).leftJustified(36, 'x') + ".kss");
    ASSERT_FALSE(ChoiceFits(many));
    w.Open(many);

    ASSERT_EQ(w.prompts->messages.size(), 1u);
    EXPECT_EQ(w.prompts->messages[0].text, QString::fromUtf8("Es wurden zu viele Dateien ausgewählt!"));
    EXPECT_EQ(w.prompts->messages[0].icon, QMessageBox::NoIcon);
    EXPECT_EQ(w.state.RecordCount, 0) << "the store stays empty";
    // A rejected choice does not replace the accepted one in List3, but the store has already been
    // emptied.
    EXPECT_EQ(List3Entries(*w.window), QStringList({LogPath("first.kss")})) << "the previous choice is kept";

    w.prompts->answers.push_back(std::nullopt);
    w.window->MenuFileOpen_Click();
    EXPECT_EQ(w.state.RecordCount, 4) << "a later cancel reads the choice accepted before";
}

TEST_F(OpenCommand, AMissingFileEndsTheLoadAndSaysSo)
{
    WriteTaggedLog(LogPath("1.kss"), 3, 1);
    WriteTaggedLog(LogPath("3.kss"), 5, 3);

    // 2.kss does not exist, so the load stops there and 3.kss is never read, although it exists.
    w.Open({LogPath("1.kss"), LogPath("2.kss"), LogPath("3.kss")});

    EXPECT_EQ(StoreTags(w.state), std::vector<int>({1, 1, 1})) << "only the first file's records";
    // InputPath is left naming the file that failed to open.
    EXPECT_EQ(w.state.InputPath, LogPath("2.kss").toStdString());
    EXPECT_EQ(w.window->findChild<QLineEdit*>("Text4")->text(), LogPath("2.kss") + " could not be opened");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "the busy pointer is gone";
}

// A load without a beacon says so, and keeps nothing of the load before:
// neither values, link path and time, nor the packet title.
TEST_F(OpenCommand, ALoadWithoutABeaconSaysSoAndShowsNothingOfTheLoadBefore)
{
    WriteTaggedLog(LogPath("beacons.kss"), 3, 1);
    std::vector<std::uint8_t> stampOnly;
    samples::AppendKiss(stampOnly, samples::StampFrame("2017-07-11 12:30:10"));
    // stamp.kss holds a single KISS frame carrying only a time stamp, and no beacon.
    std::ofstream(LogPath("stamp.kss").toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(stampOnly.data()), static_cast<std::streamsize>(stampOnly.size()));
    // The temporary stream creates empty.kss with zero bytes.
    std::ofstream(LogPath("empty.kss").toStdString(), std::ios::binary);

    const struct {
        QStringList choice;
        QString status;
    } cases[] = {
        {{LogPath("stamp.kss")}, "No beacon found in " + LogPath("stamp.kss")},
        {{LogPath("empty.kss")}, "No beacon found in " + LogPath("empty.kss")},
        {{LogPath("empty.kss"), LogPath("stamp.kss")}, "No beacon found in the files read"},
    };
    for (const auto& c : cases) {
        const std::string name = c.choice.join(", ").toStdString();
        // Each case first loads a file with beacons so that the labels are filled. The check after
        // it then shows the beaconless load clearing them.
        w.Open({LogPath("beacons.kss")});
        ASSERT_FALSE(Label("Label4").isEmpty()) << "a beacon names its packet";
        ASSERT_FALSE(Label("Label7").isEmpty());

        w.Open(c.choice);

        // With one file, the status names that file. With several, it says "the files read"
        // instead.
        EXPECT_EQ(StatusText(*w.window), c.status) << name;
        EXPECT_EQ(w.state.RecordCount, 0) << name;
        for (const char* label : {"Label4", "Label7", "Label3"})
            EXPECT_EQ(Label(label), "") << name << ": " << label << " kept the load before";
        for (int i = 0; i < kBeaconFields; ++i)
            EXPECT_EQ(w.window->fieldValueText(i), "") << name << ": field " << i;
    }
}

// "Count Each Beacon Once" is a view option: the load shown is read again
// with it at once, either way.
TEST_F(OpenCommand, CountEachBeaconOnceAppliesToTheLoadShownAtOnce)
{
    // Two stations heard the same three beacons.
    WriteTaggedLog(LogPath("station-a.kss"), 3, 1);
    // Both files hold the same three tagged beacons, so each one was heard twice.
    WriteTaggedLog(LogPath("station-b.kss"), 3, 1);
    w.Open({LogPath("station-a.kss"), LogPath("station-b.kss")});
    ASSERT_EQ(w.state.RecordCount, 6);
    QAction* countOnce = w.window->findChild<QAction*>("MenuFileCountOnce");

    // Triggering the option re-reads the load shown straight away. No new Open call is made.
    countOnce->trigger();
    EXPECT_EQ(w.state.RecordCount, 3) << "each beacon once";
    EXPECT_EQ(w.state.record(1).AuxText, "station-a.kss, station-b.kss");
    EXPECT_EQ(w.window->findChild<QLineEdit*>("Text2")->text(), "#1 / 3");
    // The status still names the last file read.
    EXPECT_EQ(StatusText(*w.window), LogPath("station-b.kss"));
    EXPECT_EQ(List3Entries(*w.window), QStringList({LogPath("station-a.kss"), LogPath("station-b.kss")}));

    countOnce->trigger();
    EXPECT_EQ(w.state.RecordCount, 6) << "every copy again";
    // Only the one dialog of the earlier w.Open was shown. Neither toggle asked for a file.
    EXPECT_EQ(w.prompts->startFolders.size(), 1u) << "no dialog is asked for";
}

TEST_F(OpenCommand, TheFrameLogKeepsOneLinePerBeaconOverEveryLoad)
{
    WriteTaggedLog(LogPath("a.kss"), 3, 1);
    w.Open({LogPath("a.kss")});
    w.Open({LogPath("a.kss")});

    const FrameLogModel& log = w.window->frameLog();
    // Each of the two loads added 3 lines, and none was removed in between.
    ASSERT_EQ(log.rowCount(), 6) << "never cleared, and every line announced to the view";
    const QString line = log.data(log.index(5)).toString();
    EXPECT_TRUE(line.startsWith("058 | ")) << line.toStdString();
    // Each line is a 6-character prefix followed by 114 characters.
    EXPECT_EQ(line.size(), 6 + 114);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(OpenCommand, ALoadStartedWhileAnotherWaitsReplacesItWithoutMixingStores)
{
    WriteTaggedLog(LogPath("old-1.kss"), 2, 1);
    WriteTaggedLog(LogPath("old-2.kss"), 2, 2);
    WriteTaggedLog(LogPath("new.kss"), 3, 9);

    // While the first load lets events run before its first file, the user
    // starts "Open Kissfile" again and picks another file.
    bool started = false;
    // The `started` flag makes only the first load start a second one. Without it, the nested
    // load's own hook would start yet another load.
    w.prompts->whileChoosing = [&] {
        if (started)
            return;
        started = true;
        // singleShot(0) queues the second "Open Kissfile". It runs when the first load lets events
        // run before its first file.
        QTimer::singleShot(0, w.window.get(), [&] {
            w.prompts->answers.push_back(QStringList{LogPath("new.kss")});
            w.window->MenuFileOpen_Click();
        });
    };
    w.Open({LogPath("old-1.kss"), LogPath("old-2.kss")});

    // Only tag 9 remains, so nothing from old-1.kss or old-2.kss was added once the newer load
    // took over.
    EXPECT_EQ(StoreTags(w.state), std::vector<int>({9, 9, 9})) << "the newer load alone fills the store";
    EXPECT_EQ(List3Entries(*w.window), QStringList({LogPath("new.kss")}));
    EXPECT_EQ(w.state.InputPath, LogPath("new.kss").toStdString());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(OpenCommand, ExitWhileALoadWaitsBetweenFilesReadsNoMore)
{
    WriteTaggedLog(LogPath("1.kss"), 2, 1);
    WriteTaggedLog(LogPath("2.kss"), 2, 2);
    QAction* exit = w.window->findChild<QAction*>("MenuFileExit");
    ASSERT_NE(exit, nullptr);

    // "Exit" is chosen while the load lets events run before its first file.
    w.prompts->whileChoosing = [&] { QTimer::singleShot(0, exit, &QAction::trigger); };
    w.Open({LogPath("1.kss"), LogPath("2.kss")});

    EXPECT_EQ(w.state.RecordCount, 0) << "the load is not continued";
    // InputPath already names 1.kss, the file about to be read when the load stopped.
    EXPECT_EQ(w.state.InputPath, LogPath("1.kss").toStdString());
}

// One case for ChoiceMeasure: a description, the chosen paths, and the expected character count.
struct MeasureCase {
    const char* name;
    QStringList paths;
    qsizetype measure;
};

TEST(ChoiceMeasure, CountsDirectoryNamesAndTheirNuls)
{
    // A single path counts in full plus one NUL: "/logs/a.kss" is 11 + 1 = 12. With several files,
    // the folder is counted once with its NUL, then each name with its NUL, then one final NUL.
    // For example, "/logs" gives 6, "a.kss" 6, "bb.kss" 7, and the final NUL 1.
    const MeasureCase cases[] = {
        {"single file: its path and one NUL", {"/logs/a.kss"}, 12},
        {"directory once, each name, final NUL", {"/logs/a.kss", "/logs/bb.kss"}, 6 + 6 + 7 + 1},
        {"three names", {"/d/x.kss", "/d/y.kss", "/d/z.kss"}, 3 + 3 * 6 + 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChoiceMeasure(c.paths), c.measure) << c.name;
}

TEST(ChoiceMeasure, FitsUpTo2048Characters)
{
    // The limit is 2048 with the NUL included, so a 2047-character path is the longest single path
    // that fits.
    EXPECT_TRUE(ChoiceFits({QString(2047, 'p')})) << "2047 characters and one NUL fill the room exactly";
    EXPECT_FALSE(ChoiceFits({QString(2048, 'p')}));
    // Two names of one character: directory d, so d + 1 + 2 + 2 + 1 = 2048 when d = 2042.
    const QString folder = "/" + QString(2041, 'f');
    EXPECT_TRUE(ChoiceFits({folder + "/a", folder + "/b"}));
    // One more 'f' makes the folder 2043 characters long, and the total 2049.
    EXPECT_FALSE(ChoiceFits({folder + "f/a", folder + "f/b"}));
}

}  // namespace
}  // namespace norvane
