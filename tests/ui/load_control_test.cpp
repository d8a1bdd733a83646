// A load that meets what is not a plain log (a FIFO, an endless device, a
// failing read), a load that takes long (progress, stopping it), and the chart
// drawn once per load.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "ui/chart/history_chart.h"
#include "window_fixture.h"

namespace norvane {
namespace {

using testing::StoreTags;
using testing::WindowUnderTest;
using testing::WriteTaggedLog;

class LoadControl : public ::testing::Test {
protected:
    QString LogPath(const QString& name) const { return logs.filePath(name); }
    QString Status() const { return w.window->findChild<QLineEdit*>("Text4")->text(); }

    QTemporaryDir logs;
    WindowUnderTest w;
};

TEST_F(LoadControl, OnlyRegularFilesAreOpened)
{
    const QString fifo = LogPath("pass.fifo");
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString zero = LogPath("zero.kss");
    std::filesystem::create_symlink("/dev/zero", zero.toStdString());
    WriteTaggedLog(LogPath("a.kss"), 2, 1);

    // Neither may hold the window: a FIFO without a writer, an endless device.
    for (const QString& path : {fifo, zero}) {
        w.Open({LogPath("a.kss"), path});
        EXPECT_EQ(Status(), path + " could not be opened") << path.toStdString();
        EXPECT_EQ(StoreTags(w.state), std::vector<int>({1, 1})) << path.toStdString();
    }
}

TEST_F(LoadControl, AReadErrorEndsTheLoadWithWhatWasReadAndSaysSo)
{
    WriteTaggedLog(LogPath("a.kss"), 3, 1);
    WriteTaggedLog(LogPath("c.kss"), 2, 3);
    // Reading /proc/self/mem at its start fails with an I/O error.
    std::filesystem::create_symlink("/proc/self/mem", LogPath("b.kss").toStdString());

    w.Open({LogPath("a.kss"), LogPath("b.kss"), LogPath("c.kss")});

    EXPECT_EQ(Status(), LogPath("b.kss") + " could not be read completely");
    EXPECT_EQ(StoreTags(w.state), std::vector<int>({1, 1, 1})) << "the load ends at the failing file";
    EXPECT_EQ(w.window->findChild<QLineEdit*>("Text2")->text(), "#1 / 3");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A log that starts with five beacons and then runs on for 64 GB of (sparse)
// zeros: no load of it ends before it is stopped.
QString WriteEndlessLog(const QString& path)
{
    WriteTaggedLog(path, 5, 7);
    std::filesystem::resize_file(path.toStdString(), std::uintmax_t{64} << 30);
    return path;
}

TEST_F(LoadControl, ALongLoadShowsProgressAndStopsKeepingTheRecordsRead)
{
    const struct {
        const char* name;
        std::function<void(Form1&)> stop;
        bool shownAfterwards;
    } cases[] = {
        {"Esc", [](Form1& window) { QTest::keyClick(&window, Qt::Key_Escape); }, true},
        {"Exit", [](Form1& window) { window.findChild<QAction*>("MenuFileExit")->trigger(); }, false},
        {"closing the window", [](Form1& window) { window.close(); }, false},
    };
    const QString endless = WriteEndlessLog(LogPath("a-endless.kss"));
    WriteTaggedLog(LogPath("b.kss"), 2, 2);

    for (const auto& c : cases) {
        w.window->show();
        QString progress;
        QTimer::singleShot(600, w.window.get(), [&] {
            progress = Status();
            c.stop(*w.window);
        });
        w.Open({endless, LogPath("b.kss")});

        EXPECT_TRUE(progress.startsWith(endless + " (file 1 of 2, ")) << c.name << ": " << progress.toStdString();
        EXPECT_TRUE(progress.endsWith(" %)")) << c.name << ": " << progress.toStdString();
        EXPECT_EQ(StoreTags(w.state), std::vector<int>({7, 7, 7, 7, 7})) << c.name << ": the records read are kept";
        EXPECT_EQ(w.state.InputPath, endless.toStdString()) << c.name << ": the next file is not read";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << c.name;
        if (c.shownAfterwards) {
            EXPECT_EQ(Status(), "Load stopped: 5 records read") << c.name;
            EXPECT_EQ(w.window->findChild<QLineEdit*>("Text2")->text(), "#1 / 5") << c.name;
        }
    }
}

TEST_F(LoadControl, ALongAnswerShowsProgressAndStopsAtEscWhileItsItemsAreRead)
{
    // An answer whose last item runs on for 64 GB of (sparse) zeros: it is
    // read as it comes, so the load shows progress and Esc stops it. Its
    // items are decoded only once all are in (they are taken oldest first),
    // so a stop while they are read keeps none of them.
    const QString endless = LogPath("a-endless.json");
    {
        std::ofstream out(endless.toStdString(), std::ios::binary);
        out << R"([{"frame": "00", "timestamp": "2021-01-05T22:28:01Z"}, )";
    }
    std::filesystem::resize_file(endless.toStdString(), std::uintmax_t{64} << 30);
    WriteTaggedLog(LogPath("b.kss"), 2, 2);

    w.window->show();
    QString progress;
    QTimer::singleShot(600, w.window.get(), [&] {
        progress = Status();
        QTest::keyClick(w.window.get(), Qt::Key_Escape);
    });
    w.Open({endless, LogPath("b.kss")});

    EXPECT_TRUE(progress.startsWith(endless + " (file 1 of 2, ")) << progress.toStdString();
    EXPECT_EQ(Status(), "Load stopped: 0 records read");
    EXPECT_EQ(w.state.InputPath, endless.toStdString()) << "the next file is not read";
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A load long enough to show its progress ends with the status line a quick
// load of the same file leaves, not with the last progress text.
TEST_F(LoadControl, ALongLoadThatEndsLeavesTheStatusOfAQuickLoad)
{
    const QString quick = LogPath("pass.kss");
    WriteTaggedLog(quick, 5, 7);
    w.Open({quick});
    const QString quickStatus = Status();
    ASSERT_FALSE(quickStatus.endsWith(" %)")) << quickStatus.toStdString();

    // The same file, grown by 1 GB of (sparse) zeros that read fast but not at once.
    std::filesystem::resize_file(quick.toStdString(), std::uintmax_t{1} << 30);
    QStringList statuses;
    QObject::connect(w.window->findChild<QLineEdit*>("Text4"), &QLineEdit::textChanged,
                     [&](const QString& text) { statuses << text; });
    // The load lets events run before it reads; one slow event there makes it a long load.
    QTimer::singleShot(0, w.window.get(), [] { QThread::msleep(400); });
    w.Open({quick});

    ASSERT_TRUE(std::any_of(statuses.begin(), statuses.end(),
                            [&](const QString& text) { return text.startsWith(quick + " (file 1 of 1"); }))
        << "no progress was shown: " << statuses.join(" | ").toStdString();
    EXPECT_EQ(Status(), quickStatus);
    EXPECT_EQ(StoreTags(w.state), std::vector<int>({7, 7, 7, 7, 7}));
}

TEST_F(LoadControl, EscWithNoLoadRunningIsNotKeptForTheNextLoad)
{
    WriteTaggedLog(LogPath("a.kss"), 3, 1);
    // Esc with no load running changes nothing, and is not kept for the next load.
    QTest::keyClick(w.window.get(), Qt::Key_Escape);
    w.Open({LogPath("a.kss")});
    EXPECT_EQ(StoreTags(w.state), std::vector<int>({1, 1, 1}));
    EXPECT_EQ(Status(), LogPath("a.kss"));
}

TEST_F(LoadControl, ALoadOfManyFilesDrawsTheChartAsOftenAsALoadOfOne)
{
    QStringList paths;
    for (int i = 0; i < 5; ++i) {
        paths << LogPath(QStringLiteral("%1.kss").arg(i));
        WriteTaggedLog(paths.back(), 3, i);
    }
    auto* chart = w.window->findChild<HistoryChart*>("MSChart1");
    ASSERT_NE(chart, nullptr);
    int replots = 0;
    QObject::connect(chart, &QCustomPlot::afterReplot, [&] { ++replots; });

    // The first load also settles the chart's first layout, which redraws it.
    w.Open({paths.front()});
    replots = 0;
    w.Open({paths.front()});
    const int oneFile = replots;
    replots = 0;
    w.Open(paths);

    EXPECT_GT(oneFile, 0);
    EXPECT_EQ(replots, oneFile);
    EXPECT_EQ(chart->barSeries()->data()->size(), 15) << "the chart shows every record of the load";
}

}  // namespace
}  // namespace norvane
