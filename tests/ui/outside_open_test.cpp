// Logs opened from outside the dialog: the command line, a drop from a file
// manager, and the folder the dialog remembers between runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

#include "ui/log_file_drop.h"
#include "ui/window_arguments.h"
#include "window_fixture.h"

namespace norvane {
namespace {

using testing::List3Entries;
using testing::StatusText;
using testing::StoreTags;
using testing::WindowUnderTest;
using testing::WriteTaggedLog;

// What a user sees of a load: records, the choice, the status line.
struct LoadSeen {
    std::vector<int> tags;
    QStringList choice;
    QString status;
    std::string inputPath;
    bool operator==(const LoadSeen&) const = default;
};
LoadSeen Seen(WindowUnderTest& w) { return {StoreTags(w.state), List3Entries(*w.window), StatusText(*w.window), w.state.InputPath}; }

QMimeData* UrlData(const QList<QUrl>& urls)
{
    auto* data = new QMimeData;
    data->setUrls(urls);
    return data;
}

// Delivers a drag over the window and then its drop, as the window system
// does; returns whether the drop was taken.
bool Drop(Form1& window, const QList<QUrl>& urls)
{
    std::unique_ptr<QMimeData> data(UrlData(urls));
    const QPointF middle = QPointF(window.rect().center());
    QDragEnterEvent enter(middle.toPoint(), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    QDropEvent drop(middle, Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    QApplication::processEvents();  // the load is queued behind the drop
    return enter.isAccepted() && drop.isAccepted();
}

class OutsideOpen : public ::testing::Test {
protected:
    QString LogPath(const QString& name) const { return logs.filePath(name); }

    QTemporaryDir logs;
    WindowUnderTest dialog;   // opens through "Open Kissfile"
    WindowUnderTest outside;  // opens the same files from outside
};

TEST_F(OutsideOpen, CommandLineFilesLoadExactlyAsTheSameChoiceInTheDialog)
{
    WriteTaggedLog(LogPath("b.kss"), 2, 2);
    WriteTaggedLog(LogPath("A.kss"), 1, 1);
    WriteTaggedLog(LogPath("d.kss"), 3, 4);
    struct Case {
        const char* name;
        QStringList files;
    };
    const Case cases[] = {
        {"name order, letter case ignored", {LogPath("b.kss"), LogPath("d.kss"), LogPath("A.kss")}},
        {"a missing file ends the load and says so", {LogPath("b.kss"), LogPath("c.kss"), LogPath("d.kss")}},
    };
    for (const Case& c : cases) {
        dialog.Open(c.files);
        outside.window->OpenLogFiles(c.files);
        EXPECT_EQ(Seen(outside), Seen(dialog)) << c.name;
    }
    EXPECT_EQ(StatusText(*outside.window), LogPath("c.kss") + " could not be opened");
    EXPECT_TRUE(outside.prompts->startFolders.isEmpty()) << "no dialog for files chosen outside it";
}

TEST_F(OutsideOpen, NoFilesOnTheCommandLineOpensNothing)
{
    outside.window->OpenLogFiles({});
    EXPECT_EQ(outside.state.RecordCount, 0);
    EXPECT_TRUE(List3Entries(*outside.window).isEmpty());
    EXPECT_EQ(StatusText(*outside.window), "");
}

TEST(LogFilePaths, MakesArgumentsAbsoluteAndCleanAgainstTheWorkingFolder)
{
    EXPECT_EQ(LogFilePaths({"pass.kss", "./logs/../x.kss", "/abs/y.kss", "-dash.kss"}, "/home/op"),
              QStringList({"/home/op/pass.kss", "/home/op/x.kss", "/abs/y.kss", "/home/op/-dash.kss"}));
    EXPECT_TRUE(LogFilePaths({}, "/home/op").isEmpty());
}

TEST_F(OutsideOpen, DroppedFilesLoadExactlyAsTheSameChoiceInTheDialog)
{
    WriteTaggedLog(LogPath("b.kss"), 2, 2);
    WriteTaggedLog(LogPath("a.kss"), 1, 1);

    EXPECT_TRUE(Drop(*outside.window, {QUrl::fromLocalFile(LogPath("b.kss")), QUrl::fromLocalFile(LogPath("a.kss"))}));
    dialog.Open({LogPath("b.kss"), LogPath("a.kss")});

    EXPECT_EQ(Seen(outside), Seen(dialog));
    EXPECT_EQ(StoreTags(outside.state), std::vector<int>({1, 2, 2}));
}

TEST_F(OutsideOpen, ADropOfAnythingButLocalFilesIsRefusedAndChangesNothing)
{
    WriteTaggedLog(LogPath("a.kss"), 3, 1);
    outside.window->OpenLogFiles({LogPath("a.kss")});
    const LoadSeen before = Seen(outside);

    struct Case {
        const char* name;
        QList<QUrl> urls;
    };
    const Case cases[] = {
        {"a web address", {QUrl("https://example.org/pass.kss")}},
        {"a local file together with a web address",
         {QUrl::fromLocalFile(LogPath("a.kss")), QUrl("https://example.org/pass.kss")}},
        {"a folder", {QUrl::fromLocalFile(logs.path())}},
        {"no address at all", {}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(Drop(*outside.window, c.urls)) << c.name;
        EXPECT_EQ(Seen(outside), before) << c.name;
    }
}

TEST_F(OutsideOpen, TheDialogStartsInTheFolderOfTheLastLogOpenedInThisRunAndTheNext)
{
    QTemporaryDir other;
    WriteTaggedLog(LogPath("a.kss"), 1, 1);
    WriteTaggedLog(other.filePath("b.kss"), 1, 2);
    WindowUnderTest& w = dialog;

    const auto cancelledDialog = [&w] {
        w.prompts->answers.push_back(std::nullopt);
        w.window->MenuFileOpen_Click();
    };
    w.Open({LogPath("a.kss")});
    cancelledDialog();
    w.window->OpenLogFiles({other.filePath("b.kss")});  // files from outside count as well
    cancelledDialog();
    EXPECT_EQ(w.prompts->startFolders, QStringList({"", logs.path(), other.path()}))
        << "nothing remembered before the first log";

    // The next run: a new window with the same settings folder.
    TelemetryState state;
    Form1 next(state, StartupPlaces{w.programDir.path(), w.configDir.path(), w.programDir.path() + "/pictures"});
    auto prompts = std::make_unique<testing::ScriptedPrompts>();
    testing::ScriptedPrompts& asked = *prompts;
    next.setPrompts(std::move(prompts));
    next.MenuFileOpen_Click();
    EXPECT_EQ(asked.startFolders, QStringList({other.path()}));
}

}  // namespace
}  // namespace norvane
