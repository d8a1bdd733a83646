// The chart on its time axis, a live store growing under a zoomed view, and
// keyboard moves that keep the marker in view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QSignalSpy>

#include "tests/ui/chart/chart_fixture.h"
#include "ui/chart/chart_explorer.h"
#include "ui/chart/history_chart.h"

namespace norvane {
namespace {

using namespace norvane::testing;

std::string Stamp(int hour, int minute, int second)
{
    char text[32];
    std::snprintf(text, sizeof text, "2017-07-11 %02d:%02d:%02d", hour, minute, second);
    return text;
}

// Two passes of 30 records ten seconds apart, at 12:00 and at 14:00; record
// 5 has no receive time. Field 6 holds -n - 0.5 for record n.
void TwoPasses(TelemetryState& state)
{
    state = ChartStore(60);
    for (int n = 1; n <= 60; ++n) {
        const int i = (n - 1) % 30;
        state.Records[static_cast<std::size_t>(n - 1)].RxTime = Stamp(n <= 30 ? 12 : 14, i / 6, i % 6 * 10);
    }
    state.Records[4].RxTime = "";
}

// Adds `count` records ten seconds apart after the last one, as a live
// connection does, record n again holding -n - 0.5 in field 6.
void Receive(TelemetryState& state, int count)
{
    for (int k = 0; k < count; ++k) {
        const int n = state.RecordCount + 1;
        TelemetryRecord record;
        record.Values[6] = -n - 0.5;
        const int t = 14 * 3600 + (n - 31) * 10;
        record.RxTime = Stamp(t / 3600, t / 60 % 60, t % 60);
        state.Records.push_back(record);
        state.RecordCount = n;
    }
}

class TimeAxisTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(kChartWidth, kChartHeight);
        chart.show();
        chart.setTimeAxis(true);
        TwoPasses(state);
        chart.PlotFieldHistory(state, 6, false);
    }
    QPoint AtRecord(int n) const
    {
        const double key = chart.axis().keyAt(*chart.axis().placeOf(n));
        return {static_cast<int>(std::lround(chart.xAxis->coordToPixel(key))), chart.axisRect()->center().y()};
    }
    // Zooms in around record `n` until about `width` seconds are in view.
    void ZoomTo(int n, double width)
    {
        while (explorer.view().size() > width)
            Wheel(&chart, AtRecord(n), 1);
    }

    TelemetryState state;
    HistoryChart chart;
    ChartExplorer explorer{chart, state};
};

TEST_F(TimeAxisTest, RecordsStandAtTheirTimesWithTheLongPauseABreak)
{
    const ChartAxis& axis = chart.axis();
    ASSERT_TRUE(axis.isTime());
    EXPECT_EQ(axis.places(), 59);
    ASSERT_EQ(axis.breaks().size(), 1u);
    // The line holds one point per placed record at its key.
    const auto& line = *chart.lineSeries()->data();
    ASSERT_EQ(line.size(), 59);
    EXPECT_EQ(line.at(0)->key, 0.0);
    EXPECT_EQ(line.at(3)->key, 30.0);
    EXPECT_EQ(line.at(4)->key, 50.0) << "record 5 has no time; record 6 is at 50 s";
    EXPECT_EQ(line.at(4)->value, -6.5);
    EXPECT_EQ(line.at(29)->key, axis.breaks()[0].upper);
    EXPECT_EQ(chart.xAxis->range().lower, axis.all().lower);
    EXPECT_EQ(chart.xAxis->range().upper, axis.all().upper);
    // Level labels at round times; the break is drawn with the time skipped.
    EXPECT_EQ(chart.xAxis->tickLabelRotation(), 0.0);
    ASSERT_FALSE(chart.rowTicks().isEmpty());
    EXPECT_EQ(chart.rowTicks().first(), "12:00");
    EXPECT_TRUE(chart.rowTicks().values().contains("14:00"));

    // The pale band stands between the passes.
    const QImage picture = chart.toPixmap().toImage();
    const int middle = static_cast<int>(chart.xAxis->coordToPixel((axis.breaks()[0].lower + axis.breaks()[0].upper) / 2));
    EXPECT_EQ(QColor(picture.pixel(middle, chart.axisRect()->top() + 5)), QColor(232, 232, 232));

    // Back on the row axis the chart is the plain one again.
    HistoryChart plain;
    plain.resize(kChartWidth, kChartHeight);
    plain.show();
    plain.PlotFieldHistory(state, 6, false);
    chart.setTimeAxis(false);
    chart.PlotFieldHistory(state, 6, false);
    EXPECT_TRUE(chart.toPixmap().toImage() == plain.toPixmap().toImage());
}

TEST_F(TimeAxisTest, ReadoutClickZoomAndCopyWorkOnTimes)
{
    QSignalSpy clicks(&explorer, &ChartExplorer::recordClicked);
    Hover(&chart, AtRecord(40));
    ASSERT_TRUE(explorer.readout()->isVisible());
    EXPECT_EQ(explorer.readout()->text(),
              "#40  2017-07-11 14:01:30  -40.5 dBm\n1 record without receive time left out");
    Click(&chart, AtRecord(40));
    ASSERT_EQ(clicks.count(), 1);
    EXPECT_EQ(clicks.at(0).at(0).toInt(), 40);

    explorer.setShownRecord(40);
    EXPECT_EQ(explorer.marker()->point1->coords().x(), chart.axis().keyAt(*chart.axis().placeOf(40)));
    explorer.setShownRecord(5);
    EXPECT_FALSE(explorer.marker()->visible()) << "a record without a time has no place";

    // Zoomed into the second pass: its records, the value axis and labels follow.
    ZoomTo(45, 120);
    const RowsInView places = chart.axis().placesWithin(explorer.view());
    ASSERT_GT(places.count(), 5);
    EXPECT_GE(chart.axis().rowAt(places.first), 31);
    EXPECT_EQ(chart.yAxis->range(), ValueRange(-chart.axis().rowAt(places.last) - 0.5,
                                               -chart.axis().rowAt(places.first) - 0.5, false));
    for (const QString& label : chart.rowTicks())
        EXPECT_TRUE(label.startsWith("14:0")) << label.toStdString();

    // A drag to the left ends at the last record.
    Drag(&chart, chart.axisRect()->center(), chart.axisRect()->center() - QPoint(2000, 0));
    EXPECT_EQ(explorer.view().upper, chart.axis().all().upper);

    explorer.copyValues();
    const QStringList lines = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
    const RowsInView shown = chart.axis().placesWithin(explorer.view());
    ASSERT_EQ(lines.size(), shown.count() + 1) << "a header line, then a line per record in view";
    EXPECT_TRUE(lines.first().startsWith("Record\tRX Time\t")) << lines.first().toStdString();
    EXPECT_EQ(lines.last(), "60\t2017-07-11 14:04:50\t-60.5");
}

TEST_F(TimeAxisTest, NewRecordsMoveAViewAtTheNewestAlongAndLeaveOneElsewhere)
{
    ZoomTo(55, 100);
    Drag(&chart, chart.axisRect()->center(), chart.axisRect()->center() - QPoint(2000, 0));
    const RowSpan atEnd = explorer.view();
    ASSERT_EQ(atEnd.upper, chart.axis().all().upper);

    Receive(state, 3);
    chart.PlotFieldHistory(state, 6, false);
    EXPECT_EQ(chart.continuedFrom(), 60) << "only the new records were added";
    EXPECT_FALSE(explorer.showsAllRows());
    EXPECT_DOUBLE_EQ(explorer.view().size(), atEnd.size()) << "the width is kept";
    EXPECT_DOUBLE_EQ(explorer.view().upper, chart.axis().all().upper) << "the newest record stays in view";
    EXPECT_EQ(chart.axis().placesWithin(explorer.view()).last, chart.axis().places());

    // Panned back into the first pass, new records leave the view alone.
    Drag(&chart, chart.axisRect()->center(), chart.axisRect()->center() + QPoint(4000, 0));
    const RowSpan elsewhere = explorer.view();
    const QImage before = chart.toPixmap().toImage();
    Receive(state, 2);
    chart.PlotFieldHistory(state, 6, false);
    EXPECT_EQ(explorer.view(), elsewhere);
    EXPECT_TRUE(chart.toPixmap().toImage() == before);

    // The line grown record by record holds the records of the line plotted
    // at once, in the same order, each at its place on the grown axis. (The
    // break of an axis made at once is a little wider: more records, more room.)
    HistoryChart whole;
    whole.resize(kChartWidth, kChartHeight);
    whole.setTimeAxis(true);
    whole.PlotFieldHistory(state, 6, false);
    const auto& grown = *chart.lineSeries()->data();
    const auto& made = *whole.lineSeries()->data();
    ASSERT_EQ(grown.size(), made.size());
    ASSERT_EQ(chart.axis().places(), whole.axis().places());
    for (int i = 0; i < made.size(); ++i) {
        EXPECT_EQ(chart.axis().rowAt(i + 1), whole.axis().rowAt(i + 1)) << i;
        EXPECT_EQ(grown.at(i)->key, chart.axis().keyAt(i + 1)) << i;
        EXPECT_EQ(grown.at(i)->value, made.at(i)->value) << i;
    }
    EXPECT_DOUBLE_EQ(chart.axis().keyAt(64) - chart.axis().keyAt(30), whole.axis().keyAt(64) - whole.axis().keyAt(30))
        << "within the second pass a key is a second on both";
}

TEST_F(TimeAxisTest, NewRecordsOnTheRowAxisFollowTheSameRule)
{
    chart.setTimeAxis(false);
    chart.PlotFieldHistory(state, 6, true);
    Wheel(&chart, RowPixel(chart, 55), 4);
    Drag(&chart, chart.axisRect()->center(), chart.axisRect()->center() - QPoint(2000, 0));
    const RowSpan atEnd = explorer.view();
    Receive(state, 4);
    chart.PlotFieldHistory(state, 6, true);
    EXPECT_EQ(explorer.view(), (RowSpan{atEnd.lower + 4, atEnd.upper + 4}));

    explorer.showAllRows();
    Receive(state, 1);
    chart.PlotFieldHistory(state, 6, true);
    EXPECT_TRUE(explorer.showsAllRows()) << "all rows in view stays all rows";
    EXPECT_EQ(explorer.view(), AllRows(65));
}

TEST_F(TimeAxisTest, KeyboardMovesScrollTheMarkerIntoViewAndHideTheReadout)
{
    chart.setTimeAxis(false);
    chart.PlotFieldHistory(state, 6, true);
    Wheel(&chart, RowPixel(chart, 10), 6);
    const RowSpan zoomed = explorer.view();
    ASSERT_LT(zoomed.upper, 40);
    Hover(&chart, RowPixel(chart, 10));
    ASSERT_TRUE(explorer.readout()->isVisible());

    explorer.setShownRecord(50);
    explorer.keepInView(50);
    EXPECT_FALSE(explorer.readout()->isVisible());
    EXPECT_DOUBLE_EQ(explorer.view().size(), zoomed.size());
    EXPECT_GT(explorer.view().upper, 50.5) << "the marker stands in the view, not at its edge";
    EXPECT_LT(explorer.view().lower, 50);

    const RowSpan after = explorer.view();
    explorer.keepInView(48);
    EXPECT_EQ(explorer.view(), after) << "a record in view does not move it";
    explorer.keepInView(1);
    EXPECT_EQ(explorer.view().lower, 0.5);
}

TEST_F(TimeAxisTest, ReadoutNeverCoversThePointer)
{
    chart.setTimeAxis(false);
    chart.PlotFieldHistory(state, 6, true);
    for (int row : {2, 30, 59}) {
        const QPoint at(RowPixel(chart, row).x(), chart.axisRect()->top() + 6);
        Hover(&chart, at);
        ASSERT_TRUE(explorer.readout()->isVisible());
        const QRect readout = explorer.readout()->geometry();
        EXPECT_FALSE(readout.left() <= at.x() && at.x() <= readout.right()) << "row " << row;
        EXPECT_TRUE(chart.axisRect()->rect().contains(readout));
    }
}

}  // namespace
}  // namespace norvane
