// Exploring the history chart with real wheel, mouse and key events: the rows
// and values in view, labels, the readout, clicks and the marker.
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include "tests/ui/chart/chart_fixture.h"
#include "tests/ui/window_fixture.h"
#include "ui/chart/chart_explorer.h"
#include "ui/chart/chart_rows.h"
#include "ui/chart/history_chart.h"

namespace norvane {
namespace {

using namespace norvane::testing;

// ZoomedSpan scales a span around an anchor row and ShiftedSpan moves it, and both must keep the
// result between 0.5 and rows + 0.5. Each row n covers n - 0.5 to n + 0.5.
TEST(ChartRows, ZoomAndPanStayWithinTheStoreAndTenRows)
{
    struct Case {
        const char* name;
        RowSpan from;
        double anchor;
        double factor;
        int rows;
        RowSpan expected;
    };
    // The anchor keeps its relative place in the span. In the last case {80.5, 100.5} has size 20
    // and the anchor sits three quarters along it. Doubling gives size 40, so 95.5 - 0.75 * 40 =
    // 65.5 up to 105.5, which is pushed back to 60.5..100.5. In the ten-row case 20 * 0.1 = 2 is
    // raised to 10 around 50.5.
    const Case zooms[] = {
        {"in around the centre", {0.5, 100.5}, 50.5, 0.5, 100, {25.5, 75.5}},
        {"in around the first row keeps it in place", {0.5, 100.5}, 0.5, 0.5, 100, {0.5, 50.5}},
        {"never below ten rows", {40.5, 60.5}, 50.5, 0.1, 100, {45.5, 55.5}},
        {"out past all rows shows all", {25.5, 75.5}, 50.5, 4.0, 100, {0.5, 100.5}},
        {"out near the end stops at the last row", {80.5, 100.5}, 95.5, 2.0, 100, {60.5, 100.5}},
        {"fewer rows than ten cannot zoom", {0.5, 6.5}, 3.0, 0.5, 6, {0.5, 6.5}},
        {"empty store", {0.5, 1.5}, 1.0, 0.5, 0, {0.5, 1.5}},
    };
    for (const auto& c : zooms) {
        SCOPED_TRACE(c.name);
        // The span is compared with EXPECT_DOUBLE_EQ, bound by bound, so small floating-point
        // error in the scaling does not fail a case.
        const RowSpan got = ZoomedSpan(c.from, c.anchor, c.factor, c.rows);
        EXPECT_DOUBLE_EQ(got.lower, c.expected.lower);
        EXPECT_DOUBLE_EQ(got.upper, c.expected.upper);
    }
    // A shift of -30 would give -19.5..-9.5. The span keeps its size of 10 and is clamped so that
    // it starts at 0.5.
    EXPECT_EQ(ShiftedSpan({10.5, 20.5}, -30, 100), (RowSpan{0.5, 10.5})) << "stops at the first row";
    EXPECT_EQ(ShiftedSpan({10.5, 20.5}, 300, 100), (RowSpan{90.5, 100.5})) << "stops at the last row";
    EXPECT_EQ(ShiftedSpan({10.5, 20.5}, 5, 100), (RowSpan{15.5, 25.5}));
}

TEST(ChartRows, LabelsEveryNRowsCountedFromRowOne)
{
    struct Case {
        RowsInView view;
        std::vector<int> labelled;
    };
    // The label step grows with the number of rows, and labels fall on rows 1, 1 + step and so on.
    // Twelve rows label every row. Sixty rows (201..260) label every second row, that is the odd
    // rows, so a view starting at 202 begins at 203. A view whose last row comes before its first
    // has no labels.
    const Case cases[] = {
        {{1, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {{201, 260}, {201, 203, 205, 207, 209, 211, 213, 215, 217, 219, 221, 223, 225, 227, 229,
                      231, 233, 235, 237, 239, 241, 243, 245, 247, 249, 251, 253, 255, 257, 259}},
        {{202, 261}, {203, 205, 207, 209, 211, 213, 215, 217, 219, 221, 223, 225, 227, 229, 231,
                      233, 235, 237, 239, 241, 243, 245, 247, 249, 251, 253, 255, 257, 259, 261}},
        {{5, 4}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelledRows(c.view), c.labelled) << "rows " << c.view.first << ".." << c.view.last;
    // The whole store gives the plot's own labelling: 1000 rows, every 25th.
    const std::vector<int> all = LabelledRows({1, 1000});
    // 1000 rows with a step of 25 give rows 1, 26, ..., 976, which is 40 labels.
    ASSERT_EQ(all.size(), 40u);
    EXPECT_EQ(all[1], 26);
}

// RowExtremes answers low/high queries for inclusive 1-based row ranges. Each answer is checked
// against std::min_element and std::max_element over the same rows.
TEST(ChartRows, ExtremesOverAnyRangeMatchAPlainScan)
{
    std::vector<double> values(3000);
    // A fixed seed and a linear congruential step make the 3000 values the same on every run.
    // Unsigned arithmetic wraps on overflow, and the shifted value lands in -30000..35535.
    unsigned noise = 7;
    for (double& v : values) {
        noise = noise * 1103515245u + 12345u;
        v = static_cast<double>(noise >> 16) - 30000.0;
    }
    const RowExtremes extremes(values);
    // The ranges include a single row, the whole store, the last two rows and ranges in the middle
    // of the store.
    for (auto [first, last] : {std::pair{1, 1}, {1, 3000}, {255, 258}, {256, 513}, {100, 2900}, {2999, 3000}}) {
        // Rows are 1-based and inclusive, so row first is at index first - 1 and the end iterator
        // is index last.
        const auto begin = values.begin() + (first - 1);
        const auto end = values.begin() + last;
        const auto got = extremes.over(first, last);
        EXPECT_EQ(got.low, *std::min_element(begin, end)) << first << ".." << last;
        EXPECT_EQ(got.high, *std::max_element(begin, end)) << first << ".." << last;
    }
}

// Two identical charts are kept so that pictures taken with the explorer attached can be compared
// pixel for pixel with the same plot without one.
class ChartExplorerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (HistoryChart* c : {&chart, &plain}) {
            c->resize(kChartWidth, kChartHeight);
            c->show();
        }
    }

    // The store is assigned in place, so the state object given to the explorer stays the same one
    // while its rows change. Both charts then plot the same field.
    void Plot(int rows, int field = 3, bool bars = true)
    {
        state = ChartStore(rows);
        chart.PlotFieldHistory(state, field, bars);
        plain.PlotFieldHistory(state, field, bars);
    }
    RowSpan View() const { return explorer.view(); }
    // Returns the pixel where the given row lies on the explored chart's row axis. It is used as
    // the position for wheel, drag, click and hover events.
    QPoint At(double row) const { return RowPixel(chart, row); }
    QImage Picture(HistoryChart& c) { return c.toPixmap().toImage(); }

    TelemetryState state;
    HistoryChart chart;
    HistoryChart plain;  // the same plot without an explorer
    // The explorer is declared after state and chart, so C++ builds it after them and destroys it
    // before them.
    ChartExplorer explorer{chart, state};
};

TEST_F(ChartExplorerTest, UntouchedItDrawsExactlyThePlot)
{
    // Zero rows, a few rows and a very large store all start with every row in view and must leave
    // the drawing unchanged.
    for (int rows : {0, 30, 100000}) {
        SCOPED_TRACE(::testing::Message() << rows << " rows");
        Plot(rows);
        EXPECT_TRUE(explorer.showsAllRows());
        EXPECT_FALSE(explorer.marker()->visible()) << "no record shown yet";
        EXPECT_EQ(Picture(chart), Picture(plain));
    }
    EXPECT_EQ(chart.toolTip(), "graphical value");
}

TEST_F(ChartExplorerTest, WheelZoomsAroundThePointerAndBack)
{
    Plot(1000);
    const QPoint pointer = At(300);
    Wheel(&chart, pointer, 1);
    EXPECT_FALSE(explorer.showsAllRows());
    // One wheel notch in keeps 80% of the rows: 1000 becomes 800. Three more notches give 1000 *
    // 0.8^4 = 409.6.
    EXPECT_NEAR(View().size(), 1000 * 0.8, 1e-9);
    EXPECT_NEAR(chart.xAxis->coordToPixel(300), pointer.x(), 1.0) << "the row under the pointer stays there";

    Wheel(&chart, pointer, 3);
    EXPECT_NEAR(View().size(), 1000 * 0.8 * 0.8 * 0.8 * 0.8, 1e-6);
    EXPECT_NEAR(chart.xAxis->coordToPixel(300), pointer.x(), 1.0);

    // Forty notches out would reach far beyond the 1000 rows, so the view is clamped to all rows.
    Wheel(&chart, pointer, -40);
    EXPECT_TRUE(explorer.showsAllRows()) << "zooming out stops at all rows";
    EXPECT_EQ(View(), AllRows(1000));
    EXPECT_EQ(Picture(chart), Picture(plain)) << "back at all rows the chart is the plot again";
}

TEST_F(ChartExplorerTest, ZoomStopsAtTenRowsAndAtBothEnds)
{
    Plot(500);
    for (double row : {1.0, 500.0}) {
        SCOPED_TRACE(::testing::Message() << "around row " << row);
        // 0.8^60 of 500 rows is far below ten, so the view stops at kFewestRowsInView while the
        // pointer sits on an end row.
        for (int i = 0; i < 60; ++i)
            Wheel(&chart, At(row), 1);
        EXPECT_DOUBLE_EQ(View().size(), kFewestRowsInView);
        EXPECT_GE(View().lower, 0.5);
        EXPECT_LE(View().upper, 500.5);
        // A ten-row span with half-row bounds can cover part of an eleventh row, so either 10 or
        // 11 rows count as in view.
        const RowsInView rows = RowsWithin(View(), 500);
        EXPECT_TRUE(rows.first == 1 || rows.last == 500) << "the end row stays in view";
        EXPECT_GE(rows.count(), 10);
        EXPECT_LE(rows.count(), 11);
        // Zooming back out resets the view before the next anchor row is tried.
        Wheel(&chart, At(row), -60);
    }
}

TEST_F(ChartExplorerTest, DragPansWithinTheStoreAndDoesNotClick)
{
    Plot(1000);
    QSignalSpy clicks(&explorer, &ChartExplorer::recordClicked);
    // With all rows in view a drag has nothing to pan.
    Drag(&chart, At(500), At(400));
    EXPECT_EQ(View(), AllRows(1000)) << "all rows in view: nothing to pan";

    // 1000 * 0.8^10 is about 107.4 rows.
    Wheel(&chart, At(500), 10);  // about 107 rows in view
    const RowSpan before = View();
    Drag(&chart, At(500), At(480));
    // Dragging the content 20 rows to the left moves the view 20 rows toward the end. The
    // tolerance allows for pixel rounding.
    EXPECT_NEAR(View().lower - before.lower, 20, 1.5) << "the rows follow the pointer";
    EXPECT_NEAR(View().size(), before.size(), 1e-9);

    // Each drag moves the view by nearly its whole width, about 105 rows, toward the start. Twelve
    // such drags are more than the 1000 rows, so the view must hit the first row.
    for (int i = 0; i < 12; ++i)
        Drag(&chart, At(View().lower + 1), At(View().upper - 1));
    EXPECT_DOUBLE_EQ(View().lower, 0.5) << "panning stops at the first row";
    for (int i = 0; i < 12; ++i)
        Drag(&chart, At(View().upper - 1), At(View().lower + 1));
    EXPECT_DOUBLE_EQ(View().upper, 1000.5) << "and at the last";
    // None of the drags above may emit recordClicked.
    EXPECT_EQ(clicks.count(), 0);
}

TEST_F(ChartExplorerTest, DoubleClickAndHomeShowAllRows)
{
    Plot(1000, 6, false);
    Wheel(&chart, At(200), 5);
    DoubleClick(&chart, At(200));
    EXPECT_TRUE(explorer.showsAllRows());
    EXPECT_EQ(Picture(chart), Picture(plain));

    Wheel(&chart, At(200), 5);
    // The Home key reaches the chart only while it has keyboard focus.
    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_Home);
    EXPECT_TRUE(explorer.showsAllRows());
    EXPECT_EQ(chart.rowTicks(), plain.rowTicks());
    EXPECT_EQ(chart.yAxis->range(), plain.yAxis->range());
}

TEST_F(ChartExplorerTest, ValueAxisAndLabelsFollowTheRowsInView)
{
    for (bool bars : {true, false}) {
        SCOPED_TRACE(bars ? "bars" : "line");
        // Field 3 holds 100 + n at row n, so the value range expected for rows first..last is
        // known in advance.
        Plot(1000, 3, bars);  // field 3 is 100 + n
        Wheel(&chart, At(800), 8);
        const RowsInView rows = RowsWithin(View(), 1000);
        const QCPRange values = chart.yAxis->range();
        // Bars keep zero in the value range. A line spans only the values of the rows in view.
        EXPECT_EQ(values, ValueRange(100 + rows.first, 100 + rows.last, bars));
        if (bars)
            EXPECT_EQ(values.lower, 0.0) << "bars keep zero";
        else
            EXPECT_GT(values.lower, 100 + rows.first - 20) << "a line spans only the values in view";

        const auto& ticks = chart.rowTicks();
        ASSERT_FALSE(ticks.isEmpty());
        // The label step for the rows in view, for example 2 for 60 rows, matches the grid that
        // LabelledRows produces.
        const int every = RowsPerLabel(rows.count());
        EXPECT_EQ(ticks.size(), static_cast<int>(LabelledRows(rows).size()));
        for (auto tick = ticks.cbegin(); tick != ticks.cend(); ++tick) {
            const int row = static_cast<int>(tick.key());
            EXPECT_TRUE(row >= rows.first && row <= rows.last) << "label of row " << row << " out of view";
            EXPECT_EQ((row - 1) % every, 0) << "row " << row << " is not on the every-" << every << " grid";
            // Each label is its row number zero-padded to eight digits.
            EXPECT_EQ(tick.value(), QString::asprintf("%08d", row));
        }
    }
}

TEST_F(ChartExplorerTest, DenseBarsGetTheirWidthBackWhenZoomedIn)
{
    Plot(100000, 6, true);
    ASSERT_TRUE(chart.lineSeries()->visible()) << "100000 bars are drawn as lines from zero";
    for (int i = 0; i < 30; ++i)
        Wheel(&chart, At(50000), 1);
    const RowsInView rows = RowsWithin(View(), 100000);
    ASSERT_LE(rows.count(), chart.axisRect()->width());
    EXPECT_TRUE(chart.barSeries()->visible());
    EXPECT_FALSE(chart.lineSeries()->visible());
    const auto& bars = *chart.barSeries()->data();
    // The bar data covers at least every row in view, from its first row to its last.
    EXPECT_LE(bars.constBegin()->key, rows.first);
    EXPECT_GE((bars.constEnd() - 1)->key, rows.last);
    EXPECT_EQ(bars.findBegin(rows.first, false)->value, -rows.first - 0.5);

    chart.setFocus();
    QTest::keyClick(&chart, Qt::Key_Home);
    EXPECT_FALSE(chart.barSeries()->visible());
    EXPECT_TRUE(chart.lineSeries()->visible());
    EXPECT_EQ(Picture(chart), Picture(plain));
}

TEST_F(ChartExplorerTest, AnotherFieldKeepsTheRowsInViewANewStoreShowsAll)
{
    Plot(1000, 3, true);
    Wheel(&chart, At(700), 6);
    const RowSpan zoomed = View();
    // Plotting another field of the same store keeps the zoom. The value axis is then recomputed
    // for the new field.
    chart.PlotFieldHistory(state, 6, false);
    EXPECT_EQ(View(), zoomed);
    const RowsInView rows = RowsWithin(zoomed, 1000);
    // Field 6 falls as rows rise, so the last row in view gives the lower bound.
    EXPECT_EQ(chart.yAxis->range(), ValueRange(-rows.last - 0.5, -rows.first - 0.5, false));

    // A store with a different row count resets the view to all of its rows.
    Plot(999);
    EXPECT_TRUE(explorer.showsAllRows());
    EXPECT_EQ(View(), AllRows(999));
}

TEST_F(ChartExplorerTest, ReadoutNamesTheRowUnderThePointerInTheUsersLocale)
{
    struct Case {
        QLocale locale;
        QString field6;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "#7  2017-07-11 00000007  -7.5 dBm"},
        {QLocale(QLocale::German, QLocale::Germany), "#7  2017-07-11 00000007  -7,5 dBm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        ScopedLocale locale(c.locale);
        Plot(20, 6, true);
        EXPECT_FALSE(explorer.readout()->isVisible());
        // Hovering at 7.3 reads out the nearest row, 7. The readout holds the record number, the
        // time, and the value formatted in the current locale, followed by its unit.
        Hover(&chart, At(7.3));
        ASSERT_TRUE(explorer.readout()->isVisible());
        EXPECT_EQ(explorer.readout()->text(), c.field6);
        const QRect plot = chart.axisRect()->rect();
        const QRect readout = explorer.readout()->geometry();
        EXPECT_TRUE(plot.contains(readout)) << "inside the plot";
        // The readout must sit within 10 pixels of the plot's upper right corner.
        EXPECT_LT(plot.right() - readout.right(), 10) << "in its upper right corner";
        EXPECT_LT(readout.top() - plot.top(), 10);

        chart.PlotFieldHistory(state, 3, true);
        Hover(&chart, At(12));
        EXPECT_EQ(explorer.readout()->text(), "#12  2017-07-11 00000012  112") << "no unit, no blank";

        // Point (2, 2) lies in the chart's margin, outside the axis rect.
        Hover(&chart, QPoint(2, 2));
        EXPECT_FALSE(explorer.readout()->isVisible()) << "outside the plot";
        Hover(&chart, At(3));
        // A Leave event hides the readout even though the last hover was inside the plot.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&chart, &leave);
        EXPECT_FALSE(explorer.readout()->isVisible()) << "the pointer left the chart";
    }
}

TEST_F(ChartExplorerTest, ClickAsksForTheNearestRowsRecordAndTheMarkerStandsOnIt)
{
    Plot(1000);
    // 1000 * 0.8^12 is about 68.7 rows, so the rows are wide enough for the clicks below to land
    // between whole rows.
    Wheel(&chart, At(640), 12);
    QSignalSpy clicks(&explorer, &ChartExplorer::recordClicked);
    // A click reports the nearest row: 641.4 gives 641 and 639.6 gives 640.
    Click(&chart, At(641.4));
    Click(&chart, At(639.6));
    ASSERT_EQ(clicks.count(), 2);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 641);
    EXPECT_EQ(clicks.at(1).at(0).toInt(), 640);

    Click(&chart, QPoint(2, 2));
    EXPECT_EQ(clicks.count(), 2) << "outside the plot nothing is clicked";

    explorer.setShownRecord(641);
    ASSERT_TRUE(explorer.marker()->visible());
    EXPECT_EQ(explorer.marker()->point1->coords().x(), 641);
    EXPECT_EQ(explorer.marker()->point2->coords().x(), 641);
    // Row 1001 is past the 1000 rows, so the marker is hidden.
    explorer.setShownRecord(1001);
    EXPECT_FALSE(explorer.marker()->visible()) << "no such row";

    // The marker is drawn: the plot differs from the one without it only in
    // its column.
    explorer.setShownRecord(500);
    // Zooming back out to all rows makes the chart identical to plain apart from the marker.
    Wheel(&chart, At(500), -40);
    const QImage marked = Picture(chart);
    const QImage unmarked = Picture(plain);
    const int column = static_cast<int>(std::lround(chart.xAxis->coordToPixel(500)));
    int differing = 0;
    for (int y = 0; y < marked.height(); ++y)
        for (int x = 0; x < marked.width(); ++x)
            if (marked.pixel(x, y) != unmarked.pixel(x, y)) {
                ++differing;
                // Every pixel that differs must lie within one pixel of the marker row's column.
                EXPECT_LE(std::abs(x - column), 1) << "pixel " << x << "," << y;
            }
    // At least half of the plot's height must differ, which rules out a marker that is missing or
    // only a dot.
    EXPECT_GE(differing, chart.axisRect()->height() / 2);
}

}  // namespace
}  // namespace norvane
