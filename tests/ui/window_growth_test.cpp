// The window grows: the chart frame takes the room, the field panel stays; the
// chart's "Time Axis" is remembered; keys keep the marker in a zoomed view.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "tests/ui/chart/chart_fixture.h"
#include "ui/chart/chart_explorer.h"
#include "ui/chart/history_chart.h"
#include "ui/client_layout.h"
#include "window_fixture.h"

namespace norvane {
namespace {

using namespace norvane::testing;

// 15 twips make one pixel at 96 dpi, and the division truncates, e.g. Twips(120, 0, 10095, 2295)
// gives (8, 0, 673, 153).
QRect Twips(int left, int top, int width, int height) { return {left / 15, top / 15, width / 15, height / 15}; }

// Two passes of 20 records a minute apart, two hours between them.
void FillTwoPasses(TelemetryState& state)
{
    state.Records.resize(40);
    for (int n = 1; n <= 40; ++n) {
        TelemetryRecord& r = state.Records[static_cast<std::size_t>(n - 1)];
        // Field 3 cycles 2, 3, 1 for n = 1, 2, 3, so every bar has a height.
        r.Values[3] = 1 + n % 3;
        const int minute = (n - 1) % 20;
        char stamp[32];
        // Records 1 to 20 fall at 10:00 to 10:19 and records 21 to 40 at 12:00 to 12:19, with one
        // two-hour gap between the passes.
        std::snprintf(stamp, sizeof stamp, "2017-07-11 %02d:%02d:00", n <= 20 ? 10 : 12, minute);
        r.RxTime = stamp;
    }
    state.RecordCount = 40;
}

TEST(WindowGrowth, FirstSizeIsTheSmallestAndTheChartFrameTakesTheRoom)
{
    WindowUnderTest w;
    Form1& f = *w.window;
    f.show();
    QWidget* client = f.findChild<QWidget*>("clientArea");
    EXPECT_TRUE(f.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(client->size(), QSize(689, 487)) << "the first size";
    const QSize first = f.size();
    // Shrinking below the first size is refused, so the client area keeps 689 x 487.
    f.resize(first - QSize(100, 100));
    EXPECT_EQ(f.size(), first) << "and the smallest";
    EXPECT_EQ(client->size(), QSize(689, 487));

    f.resize(first + QSize(300, 200));
    QApplication::processEvents();
    ASSERT_EQ(client->size(), QSize(989, 687));
    struct Place {
        const char* name;
        QRect rect;
    };
    // Each place is its first-layout rectangle in twips. Frame1 and the chart grow by the whole
    // 300 x 200, the check box and scroll bar move by it, the button moves down, and the status
    // line moves down and widens.
    const Place places[] = {
        {"Frame2", Twips(120, 0, 10095, 2295)},          // stays
        {"Label3", Twips(8280, 2400, 1935, 255)},        // stays
        {"Frame1", Twips(120, 2640, 10095, 4095).adjusted(0, 0, 300, 200)},
        {"MSChart1", Twips(120, 240, 9855, 3735).adjusted(0, 0, 300, 200)},
        {"Check1", Twips(9600, 3720, 375, 255).translated(300, 200)},
        {"Command1", Twips(120, 6840, 495, 315).translated(0, 200)},
        {"Text4", Twips(720, 6840, 6855, 285).translated(0, 200).adjusted(0, 0, 300, 0)},
        {"HScroll1", Twips(8880, 6840, 1335, 375).translated(300, 200)},
        {"Picture2", QRect(0, 0, 989, 687)},  // the snapshot is the whole client area
    };
    for (const Place& p : places)
        EXPECT_EQ(f.findChild<QWidget*>(p.name)->geometry(), p.rect) << p.name;

    // Back at the first size every place is the one of the first layout.
    f.resize(first);
    QApplication::processEvents();
    // The layout function for the first client size must agree with what the window shows at that
    // size.
    const GrowingPlaces atFirst = PlacesForClient(kFirstClientSize);
    EXPECT_EQ(f.findChild<QWidget*>("Frame1")->geometry(), atFirst.frame1);
    EXPECT_EQ(f.findChild<QWidget*>("Frame1")->geometry(), Twips(120, 2640, 10095, 4095));
    EXPECT_EQ(f.findChild<QWidget*>("Picture2")->geometry(), QRect(0, 0, 689, 487));
}

TEST(WindowGrowth, MaximisedTheChartUsesTheScreen)
{
    WindowUnderTest w;
    FillTwoPasses(w.state);
    w.window->showMaximized();
    QApplication::processEvents();
    w.window->SelectField(3);
    w.window->RefreshNavigator();
    auto* chart = w.window->findChild<HistoryChart*>("MSChart1");
    const QWidget* client = w.window->findChild<QWidget*>("clientArea");
    // Where the platform leaves the client at its first width, there is nothing to measure.
    if (client->width() <= 689)
        GTEST_SKIP() << "this platform does not maximise";
    // The chart grows by exactly the client's growth: 657 and 249 are its first-layout 9855 and
    // 3735 twips.
    EXPECT_EQ(chart->width(), 657 + client->width() - 689);
    EXPECT_EQ(chart->height(), 249 + client->height() - 487);
    EXPECT_EQ(chart->barSeries()->data()->size(), 40) << "drawn at the new size";
}

TEST(WindowGrowth, TimeAxisIsCheckedInTheChartMenuAndRemembered)
{
    WindowUnderTest w;
    FillTwoPasses(w.state);
    w.window->show();
    w.window->SelectField(3);
    w.window->RefreshNavigator();
    auto* chart = w.window->findChild<HistoryChart*>("MSChart1");
    QMenu* menu = w.window->chartExplorer().contextMenu();
    QAction* timeAxis = menu->findChild<QAction*>("TimeAxis");
    ASSERT_NE(timeAxis, nullptr);
    EXPECT_EQ(timeAxis->text(), "&Time Axis");
    EXPECT_TRUE(timeAxis->isCheckable());
    EXPECT_FALSE(timeAxis->isChecked());
    EXPECT_FALSE(chart->axis().isTime());

    timeAxis->trigger();
    EXPECT_TRUE(chart->axis().isTime());
    // One break, matching the one two-hour gap in FillTwoPasses.
    ASSERT_EQ(chart->axis().breaks().size(), 1u);

    // A new window over the same settings starts with it.
    Form1 again(w.state, StartupPlaces{w.programDir.path(), w.configDir.path(), w.programDir.path()});
    again.SelectField(3);
    EXPECT_TRUE(again.chartExplorer().contextMenu()->findChild<QAction*>("TimeAxis")->isChecked());
    EXPECT_TRUE(again.findChild<HistoryChart*>("MSChart1")->axis().isTime());

    // The first window's action still works after the second window was built and turns the time
    // axis off again.
    timeAxis->trigger();
    EXPECT_FALSE(chart->axis().isTime());
}

TEST(WindowGrowth, KeysScrollAZoomedChartToTheMarker)
{
    WindowUnderTest w;
    FillTwoPasses(w.state);
    w.window->show();
    QApplication::setActiveWindow(w.window.get());
    w.window->SelectField(3);
    w.window->RefreshNavigator();
    auto* chart = w.window->findChild<HistoryChart*>("MSChart1");
    ChartExplorer& explorer = w.window->chartExplorer();
    // Zooms in around record 5 so that only part of the 40 records is shown.
    Wheel(chart, RowPixel(*chart, 5), 5);
    ASSERT_FALSE(explorer.showsAllRows());
    ASSERT_LT(explorer.view().upper, 20);
    Hover(chart, RowPixel(*chart, 6));
    ASSERT_TRUE(explorer.readout()->isVisible());
    chart->setFocus();

    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        int record;
    };
    // Ctrl+End goes to the last record and Ctrl+Home to the first. PageUp and PageDown move 10
    // records, and Ctrl+Left and Ctrl+Right move one: 40, 30, 20, 19, 1, 11, 12.
    const Step steps[] = {
        {Qt::Key_End, Qt::ControlModifier, 40},  {Qt::Key_PageUp, Qt::NoModifier, 30},
        {Qt::Key_PageUp, Qt::NoModifier, 20},    {Qt::Key_Left, Qt::ControlModifier, 19},
        {Qt::Key_Home, Qt::ControlModifier, 1},  {Qt::Key_PageDown, Qt::NoModifier, 11},
        {Qt::Key_Right, Qt::ControlModifier, 12},
    };
    for (const Step& s : steps) {
        QTest::keyClick(chart, static_cast<Qt::Key>(s.key), s.modifiers);
        EXPECT_EQ(w.window->findChild<QScrollBar*>("HScroll1")->value(), s.record);
        EXPECT_FALSE(explorer.showsAllRows());
        // The view stays zoomed and scrolls so that the marked record lies strictly inside it.
        EXPECT_LT(explorer.view().lower, s.record) << s.record;
        EXPECT_GT(explorer.view().upper, s.record) << s.record;
        EXPECT_FALSE(explorer.readout()->isVisible()) << "gone after a key";
    }
}

}  // namespace
}  // namespace norvane
