// The field history chart, read back from the widget: rows, labels, tick
// spacing, bars or line, and the empty store.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include <QFontMetrics>

#include <QImage>
#include <QTemporaryDir>

#include "decoder/telemetry_state.h"
#include "tests/ui/window_fixture.h"
#include "ui/chart/history_chart.h"

namespace norvane {
namespace {

constexpr int kChartWidth = 657;   // 9855 twips
constexpr int kChartHeight = 249;  // 3735 twips
// The check box starts 632 px from the chart's left edge, so no row label may reach that far.
constexpr int kCheckBoxLeft = 632; // Check1 at 9600 twips in the frame, the chart at 120

// RxTime whose time-of-day part names the record, so a label tells which
// record it was taken from: record 7 reads "2017-07-11 00000007".
std::string NumberedStamp(int n)
{
    char stamp[32];
    // The number is zero-padded to eight digits, so the label taken from the time part is
    // "00000007" for record 7.
    std::snprintf(stamp, sizeof stamp, "2017-07-11 %08d", n);
    return stamp;
}

// A store of `rows` records; field 3 holds 100 + n and field 6 holds -n for
// record n, so a plot of the wrong field or record shows.
TelemetryState MakeStore(int rows, const std::function<std::string(int)>& stamp = NumberedStamp)
{
    // Unlike ChartStore, field 6 here holds whole numbers (-n), so exact comparisons of values
    // work.
    TelemetryState state;
    state.Records.resize(static_cast<std::size_t>(rows));
    for (int n = 1; n <= rows; ++n) {
        auto& record = state.Records[static_cast<std::size_t>(n - 1)];
        record.Values[3] = 100 + n;
        record.Values[6] = -n;
        record.RxTime = stamp(n);
    }
    // RecordCount follows the rows given; tests that need leftover entries lower it afterwards.
    state.RecordCount = rows;
    return state;
}

class HistoryChartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(kChartWidth, kChartHeight);
        chart.show();
        // The replot lays out the axis rect before a test reads its pixel width or coordinates.
        chart.replot();
    }

    // Keys and values of whichever series is showing.
    std::vector<std::pair<double, double>> ShownPoints() const
    {
        // The bars are collected first and then the line; each test expects only one of the two to
        // be visible, so the order does not mix.
        std::vector<std::pair<double, double>> points;
        if (chart.barSeries()->visible())
            for (const auto& bar : *chart.barSeries()->data())
                points.emplace_back(bar.key, bar.value);
        if (chart.lineSeries()->visible())
            for (const auto& point : *chart.lineSeries()->data())
                points.emplace_back(point.key, point.value);
        return points;
    }

    HistoryChart chart;
};

TEST_F(HistoryChartTest, NamedAndTitledForTheWindow)
{
    EXPECT_EQ(chart.objectName(), "MSChart1");
    EXPECT_EQ(chart.toolTip(), "graphical value");
    EXPECT_FALSE(chart.legend->visible());
}

TEST_F(HistoryChartTest, OneRowPerRecordWithTheFieldsValue)
{
    struct Case {
        const char* name;
        int rows;
        int field;
        bool bars;
    };
    // The cases cover both fields, both styles, 300 rows drawn as a line, and a single record.
    const Case cases[] = {
        {"bars of field 3", 48, 3, true},
        {"line of field 3", 48, 3, false},
        {"bars of field 6", 7, 6, true},
        {"line of field 6", 300, 6, false},
        {"one record as a bar", 1, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TelemetryState state = MakeStore(c.rows);
        chart.PlotFieldHistory(state, c.field, c.bars);
        const auto points = ShownPoints();
        ASSERT_EQ(points.size(), static_cast<std::size_t>(c.rows));
        for (int n = 1; n <= c.rows; ++n) {
            EXPECT_EQ(points[static_cast<std::size_t>(n - 1)].first, n);
            EXPECT_EQ(points[static_cast<std::size_t>(n - 1)].second, c.field == 3 ? 100 + n : -n) << "row " << n;
        }
        // Each row n sits in the middle of a one-wide slot, so the x range runs from 0.5 to rows +
        // 0.5: 0.5..1.5 for one record.
        EXPECT_DOUBLE_EQ(chart.xAxis->range().lower, 0.5);
        EXPECT_DOUBLE_EQ(chart.xAxis->range().upper, c.rows + 0.5);
    }
}

TEST_F(HistoryChartTest, RowCountIsRecordCountNotTheEntriesLeftOver)
{
    // An emptied and partly refilled store keeps older entries past RecordCount.
    TelemetryState state = MakeStore(30);
    // Thirty entries remain, but only the first 12 count, as after a partial refill.
    state.RecordCount = 12;
    for (bool bars : {true, false}) {
        chart.PlotFieldHistory(state, 3, bars);
        EXPECT_EQ(ShownPoints().size(), 12u) << (bars ? "bars" : "line");
        ASSERT_FALSE(chart.rowTicks().isEmpty());
        EXPECT_EQ(chart.rowTicks().lastKey(), 12);
    }
}

TEST_F(HistoryChartTest, RowCountIsNotCutToSixteenBits)
{
    const int rows = 70000;  // past both 32767 and 65535
    const TelemetryState state = MakeStore(rows);
    for (bool bars : {true, false}) {
        chart.PlotFieldHistory(state, 6, bars);
        const auto points = ShownPoints();
        ASSERT_EQ(points.size(), static_cast<std::size_t>(rows)) << (bars ? "bars" : "line");
        EXPECT_EQ(points.back().first, rows);
        EXPECT_EQ(points.back().second, -rows);
        // RowsPerLabel(70000) is 1750, and 70000 / 1750 gives exactly 40 ticks.
        EXPECT_EQ(chart.rowTicks().size(), 40) << "a label every 70000 / 40 = 1750 rows";
    }
}

TEST_F(HistoryChartTest, LabelIsTheTimeOfDayOfTheReceiveTime)
{
    struct Case {
        const char* name;
        std::string rxTime;
        QString label;
    };
    // The label is the text from character 11 on, at most eight characters. "2017-07-11
    // 12:34:56.75" gives "12:34:56", and eleven characters or fewer give "". Bytes above 127 read
    // as Latin-1, so 0xE9 becomes é.
    const Case cases[] = {
        {"full stamp", "2017-07-11 12:34:56", "12:34:56"},
        {"longer than a stamp", "2017-07-11 12:34:56.75", "12:34:56"},
        {"cut in the time", "2017-07-11 12:3", "12:3"},
        {"twelve characters", "2017-07-11 1", "1"},
        {"eleven characters", "2017-07-11 ", ""},
        {"short", "12:34", ""},
        {"empty", "", ""},
        {"Latin-1 byte", "2017-07-11 \xE9t\xE9", QString::fromUtf8("\xC3\xA9t\xC3\xA9")},
    };
    const int rows = static_cast<int>(std::size(cases));
    const TelemetryState state =
        MakeStore(rows, [&](int n) { return cases[static_cast<std::size_t>(n - 1)].rxTime; });
    chart.PlotFieldHistory(state, 3, true);
    const auto& ticks = chart.rowTicks();
    // Eight rows are under the 40-row limit, so every row carries a label.
    ASSERT_EQ(ticks.size(), rows) << "every row is labelled up to 40 rows";
    for (int n = 1; n <= rows; ++n) {
        SCOPED_TRACE(cases[n - 1].name);
        ASSERT_TRUE(ticks.contains(n));
        EXPECT_EQ(ticks.value(n), cases[n - 1].label);
    }
}

TEST_F(HistoryChartTest, LabelAndTickEveryNRowsRoundedHalfToEven)
{
    struct Case {
        int rows;
        int every;
    };
    // RowsPerLabel is rows / 40 rounded half to even, at least 1. 60 rows give 1.5, rounded to 2.
    // 100 rows give 2.5, rounded to 2. 140 rows give 3.5, rounded to 4. 220 rows give 5.5, rounded
    // to 6. 1060 rows give 26.5, rounded to 26. 1 row gives 0.025, raised to 1.
    const Case cases[] = {
        {1, 1},    {40, 1},    {41, 1},     {59, 1},     {60, 2},     {99, 2},     {100, 2},    {101, 3},
        {139, 3},  {140, 4},   {179, 4},    {180, 4},    {219, 5},    {220, 6},    {1000, 25},  {1020, 26},
        {1060, 26}, {1100, 28}, {100000, 2500},
    };
    // One chart for all cases: each plot replaces every tick of the one before.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << " rows");
        EXPECT_EQ(RowsPerLabel(c.rows), c.every);
        // Even row counts are drawn as bars and odd ones as a line, so the tick rule is checked
        // for both styles.
        chart.PlotFieldHistory(MakeStore(c.rows), 3, c.rows % 2 == 0);
        const auto& ticks = chart.rowTicks();
        // The tick count is the ceiling of rows / every: 101 rows at every 3 give 34 ticks.
        ASSERT_EQ(ticks.size(), (c.rows + c.every - 1) / c.every);
        int expected = 1;
        // Ticks fall on rows 1, 1 + every, 1 + 2 * every, and so on, each labelled with its
        // record's eight-digit number.
        for (auto tick = ticks.cbegin(); tick != ticks.cend(); ++tick, expected += c.every) {
            ASSERT_EQ(tick.key(), expected);
            ASSERT_EQ(tick.value(), QString::asprintf("%08d", expected)) << "label of row " << expected;
        }
    }
}

TEST_F(HistoryChartTest, CheckBoxChoosesBarsOrLine)
{
    const TelemetryState state = MakeStore(48);
    chart.PlotFieldHistory(state, 3, true);
    EXPECT_TRUE(chart.barSeries()->visible());
    EXPECT_FALSE(chart.lineSeries()->visible());
    EXPECT_EQ(chart.barSeries()->data()->size(), 48);

    chart.PlotFieldHistory(state, 3, false);
    EXPECT_FALSE(chart.barSeries()->visible());
    // Switching style empties the other series' data as well as hiding it.
    EXPECT_TRUE(chart.barSeries()->data()->isEmpty()) << "the bars of the last plot are gone";
    EXPECT_TRUE(chart.lineSeries()->visible());
    EXPECT_EQ(chart.lineSeries()->lineStyle(), QCPGraph::lsLine);
    EXPECT_EQ(chart.lineSeries()->data()->size(), 48);

    chart.PlotFieldHistory(state, 3, true);
    EXPECT_TRUE(chart.barSeries()->visible());
    EXPECT_FALSE(chart.lineSeries()->visible());
    EXPECT_TRUE(chart.lineSeries()->data()->isEmpty());
}

TEST_F(HistoryChartTest, BarsDenserThanPixelsAreDrawnAsLinesFromZero)
{
    const int rows = 5000;
    // The plot is narrower than 5000 pixels, so the rows outnumber the pixel columns.
    ASSERT_LT(chart.axisRect()->width(), rows);
    chart.PlotFieldHistory(MakeStore(rows), 6, true);
    EXPECT_FALSE(chart.barSeries()->visible());
    ASSERT_TRUE(chart.lineSeries()->visible());
    // Impulse style draws each value as a vertical line from zero, standing in for the bars that
    // would not fit.
    EXPECT_EQ(chart.lineSeries()->lineStyle(), QCPGraph::lsImpulse);
    EXPECT_EQ(chart.lineSeries()->data()->size(), rows);
    EXPECT_TRUE(chart.lineSeries()->adaptiveSampling());
    EXPECT_FALSE(chart.lineSeries()->antialiased()) << "smoothed lines fade where a column is only partly filled";
    // Field 6 holds -1..-5000; with every value negative, zero is the top of the value range.
    EXPECT_DOUBLE_EQ(chart.yAxis->range().upper, 0.0) << "all values negative: the bars hang from zero";
}

TEST_F(HistoryChartTest, ValueAxisHoldsZeroForBarsOnly)
{
    const TelemetryState state = MakeStore(20);  // field 3: 101..120
    chart.PlotFieldHistory(state, 3, true);
    // Bars start at zero, so the lower bound is 0 even though the values run 101..120.
    EXPECT_DOUBLE_EQ(chart.yAxis->range().lower, 0.0);
    EXPECT_GE(chart.yAxis->range().upper, 120);

    chart.PlotFieldHistory(state, 3, false);
    // A line's range keeps a margin of less than 11 below its minimum of 101.
    EXPECT_GT(chart.yAxis->range().lower, 90) << "a line uses the height for its own range";
    EXPECT_LT(chart.yAxis->range().lower, 101);
    EXPECT_GE(chart.yAxis->range().upper, 120);
}

TEST_F(HistoryChartTest, FlatValuesStillGetAValueRange)
{
    // The flat values include zero, positive and negative numbers and one large value; each must
    // still give a range of nonzero size.
    for (double flat : {0.0, 7.0, -3.0, 1499776207.0}) {
        TelemetryState state = MakeStore(10);
        for (auto& record : state.Records)
            record.Values[6] = flat;
        for (bool bars : {true, false}) {
            SCOPED_TRACE(::testing::Message() << flat << (bars ? " as bars" : " as a line"));
            chart.PlotFieldHistory(state, 6, bars);
            const QCPRange range = chart.yAxis->range();
            EXPECT_GT(range.size(), 0);
            EXPECT_TRUE(range.contains(flat));
            if (bars)
                EXPECT_TRUE(range.contains(0));
            else
                EXPECT_DOUBLE_EQ(range.center(), flat) << "a flat line runs through the middle";
        }
    }
}

TEST_F(HistoryChartTest, EmptyStoreGivesAnEmptyChart)
{
    const TelemetryState empty;
    for (bool bars : {true, false}) {
        SCOPED_TRACE(bars ? "bars" : "line");
        // Field 3 is plotted first so that an empty plot has old data, and old ticks, to clear.
        chart.PlotFieldHistory(MakeStore(60), 3, bars);
        chart.PlotFieldHistory(empty, 3, bars);
        EXPECT_TRUE(chart.barSeries()->data()->isEmpty());
        EXPECT_TRUE(chart.lineSeries()->data()->isEmpty());
        EXPECT_TRUE(chart.rowTicks().isEmpty());
    }
}

TEST_F(HistoryChartTest, CheckBoxClickedBeforeAnyLoadDrawsNothing)
{
    // The window's start: the selected field is 0 and nothing has been read.
    TelemetryState state;
    for (bool bars : {false, true}) {
        // A default state has no records and SelectedField 0; the axes must still keep ranges of
        // positive size.
        chart.PlotFieldHistory(state, state.SelectedField, bars);
        EXPECT_TRUE(ShownPoints().empty());
        EXPECT_TRUE(chart.rowTicks().isEmpty());
        EXPECT_TRUE(chart.xAxis->range().size() > 0 && chart.yAxis->range().size() > 0);
    }
}

TEST_F(HistoryChartTest, LabelsNeverOverlapAndFitTheChart)
{
    // Wide value labels (receive times in seconds) leave the rows the least room.
    const int rowCounts[] = {40, 41, 50, 59, 60, 99, 100, 139, 140, 179, 180, 1000, 100000};
    for (int rows : rowCounts) {
        SCOPED_TRACE(::testing::Message() << rows << " rows");
        TelemetryState state =
            MakeStore(rows, [](int n) { return "2017-07-11 " + std::to_string(10 + n % 14) + ":58:58"; });
        for (int n = 1; n <= rows; ++n)
            state.Records[static_cast<std::size_t>(n - 1)].Values[1] = 1499776197.0 + 10 * n;
        chart.PlotFieldHistory(state, 1, true);

        // Labels stand upright; either direction of rotation passes.
        EXPECT_EQ(std::abs(chart.xAxis->tickLabelRotation()), 90.0);
        const QFontMetrics metrics(chart.xAxis->tickLabelFont());
        const auto& ticks = chart.rowTicks();
        double previous = -1e9;
        int widest = 0;
        for (auto tick = ticks.cbegin(); tick != ticks.cend(); ++tick) {
            // Standing upright, a label takes the height of its ink along the axis.
            const QRect ink = metrics.tightBoundingRect(tick.value());
            const double x = chart.xAxis->coordToPixel(tick.key());
            // Neighbouring tick positions must lie at least one label's ink height plus one pixel
            // apart.
            EXPECT_GE(x - previous, ink.height() + 1) << "label of row " << tick.key() << " touches the one before";
            // Half of a label's ink extends to either side of its tick, so the right half must end
            // left of the check box.
            EXPECT_LT(x + ink.height() / 2.0, kCheckBoxLeft) << "label of row " << tick.key() << " under the check box";
            previous = x;
            widest = std::max(widest, metrics.horizontalAdvance(tick.value()));
        }
        // Below the plot there must be room for the tick marks plus the widest upright label.
        EXPECT_GE(chart.height() - chart.axisRect()->bottom(), widest + chart.xAxis->tickLengthOut())
            << "labels cut at the chart's bottom";
        // The plot must keep more than 124 of the 249 pixels of height.
        EXPECT_GT(chart.axisRect()->height(), kChartHeight / 2) << "the plot keeps most of the height";
    }
}

// The open command empties the store before its dialog opens; the chart
// behind the dialog must still show what it showed, with its own ticks and
// whole time labels, and the same again once the dialog is cancelled.
TEST(HistoryChartInTheWindow, LooksTheSameBeforeUnderAndAfterTheFileDialog)
{
    QTemporaryDir logs;
    // The log is written to a temporary directory that is removed when the test ends.
    testing::WriteTaggedLog(logs.filePath("pass.kss"), 48, 4);
    testing::WindowUnderTest w;
    w.window->show();
    w.Open({logs.filePath("pass.kss")});
    auto* chart = w.window->findChild<HistoryChart*>("MSChart1");
    ASSERT_NE(chart, nullptr);
    const QImage before = chart->grab().toImage();
    const QMap<double, QString> ticksBefore = chart->rowTicks();
    // 48 rows fall under the 40-row rule's rounding (48 / 40 = 1.2, rounded to 1), so every row
    // has a tick.
    ASSERT_EQ(ticksBefore.size(), 48);
    // A whole time label is eight characters; a shorter one would mean a cut stamp.
    ASSERT_EQ(ticksBefore.first().size(), 8);

    QImage under;
    QMap<double, QString> ticksUnder;
    // The hook runs while the dialog is up, with the store already emptied. The repaint paints the
    // chart right away, so the grab shows what the user would see.
    w.prompts->whileChoosing = [&] {
        chart->repaint();
        under = chart->grab().toImage();
        ticksUnder = chart->rowTicks();
    };
    // A nullopt answer is the cancelled dialog; the open then reads the previous choice again, so
    // RecordCount returns to 48.
    w.prompts->answers.push_back(std::nullopt);  // the user cancels: the previous choice is read again
    w.window->MenuFileOpen_Click();

    EXPECT_EQ(w.state.RecordCount, 48);
    EXPECT_TRUE(under == before) << "the chart under the dialog differs";
    EXPECT_EQ(ticksUnder, ticksBefore);
    // After the cancel, the chart must match the first image exactly.
    EXPECT_TRUE(chart->grab().toImage() == before) << "the chart after the dialog differs";
}

}  // namespace
}  // namespace norvane
