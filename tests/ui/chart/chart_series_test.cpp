// Several fields in the chart (Ctrl+click on a field's selector), the
// statistics of the rows in view, and what a saved or copied chart says
// about itself.
#include <gtest/gtest.h>

#include <cmath>

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocumentFragment>

#include "tests/ui/chart/chart_fixture.h"
#include "tests/ui/window_fixture.h"
#include "ui/chart/chart_explorer.h"
#include "ui/chart/chart_series.h"
#include "ui/chart/history_chart.h"
#include "ui/chart/statistics_overlay.h"

namespace norvane {
namespace {

using namespace norvane::testing;

// Field numbers index TelemetryRecord::Values. The unit in each trailing comment is the one the
// tests below expect in legends and status text. Whether an added field shares a unit with the
// fields already shown decides its axis and whether it is accepted.
constexpr int kActiveCom = 3;      // no unit
constexpr int kTxPowerRefl = 6;    // dBm
constexpr int kTxPowerForw = 7;    // dBm
constexpr int kMcuTemp = 12;       // C
constexpr int kRssi = 10;          // no unit

// A shown window after a load of `kRecords` records: field 3 chosen. Record n
// holds n + 100 in Active COM, -n in TX Power refl, 1000 + n in TX Power
// forw, 30 + n / 10 in MCU Temp, and is received n minutes after 12:00.
class SeriesInWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.state.Records.resize(kRecords);
        for (int n = 1; n <= kRecords; ++n) {
            TelemetryRecord& r = w.state.Records[static_cast<std::size_t>(n - 1)];
            r.Values[kActiveCom] = 100 + n;
            r.Values[kTxPowerRefl] = -n;
            r.Values[kTxPowerForw] = 1000 + n;
            // Dividing by 10.0 rather than 10 keeps the tenths, so MCU Temp climbs by 0.1 per
            // record: record 15 holds 31.5.
            r.Values[kMcuTemp] = 30 + n / 10.0;
            // RSSI cycles through 0..6, so row 10 holds 10 % 7 = 3, which the first test reads
            // back.
            r.Values[kRssi] = n % 7;
            char stamp[32];
            // The hour is 12 + n / 60 and the minute n % 60. Record 30 reads "2017-07-11
            // 12:30:00", record 60 reads "13:00:00" and record 120 reads "14:00:00".
            std::snprintf(stamp, sizeof stamp, "2017-07-11 %02d:%02d:00", 12 + n / 60, n % 60);
            r.RxTime = stamp;
        }
        // RecordCount is set by hand to match Records; the chart plots RecordCount rows, not
        // Records.size().
        w.state.RecordCount = kRecords;
        // The window is shown and made active so that focus and the mouse and key events sent by
        // the tests reach the selectors.
        w.window->show();
        QApplication::setActiveWindow(w.window.get());
        // The field is chosen before the navigator refresh, so the first drawing already shows
        // Active COM as the chosen field's bars.
        w.window->SelectField(kActiveCom);
        w.window->RefreshNavigator();
    }

    // The selectors are found by object name, "Option1_" followed by the field number. This
    // returns null when no selector has that number, hence the ASSERT_NE before the first use.
    QRadioButton* Selector(int field) const { return w.window->findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(field)); }
    HistoryChart* Chart() const { return w.window->findChild<HistoryChart*>("MSChart1"); }
    ChartSeries& Series() const { return w.window->chartExplorer().series(); }
    // The click lands at (6, 6) inside the button rather than at its centre. Holding Ctrl turns
    // the click into an add-or-remove on the series, not a choice.
    void CtrlClick(int field) const { QTest::mouseClick(Selector(field), Qt::LeftButton, Qt::ControlModifier, QPoint(6, 6)); }
    void Click(int field) const { QTest::mouseClick(Selector(field), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6)); }
    // A hidden legend gives an empty list, so a chart with one field compares equal to an empty
    // QStringList.
    QStringList LegendNames() const
    {
        QStringList names;
        const QCPLegend* legend = Chart()->legend;
        if (!legend->visible())
            return names;
        for (int i = 0; i < legend->itemCount(); ++i)
            names << static_cast<QCPPlottableLegendItem*>(legend->item(i))->plottable()->name();
        return names;
    }
    QString Status() const { return StatusText(*w.window); }

    // 120 records give receive times from 12:01 to 14:00, enough for the readout rows the tests
    // hover over.
    static constexpr int kRecords = 120;
    WindowUnderTest w;
};

TEST_F(SeriesInWindow, CtrlClickAddsAndTakesAwayThePlainClickChoosesOneField)
{
    ASSERT_NE(Selector(kRssi), nullptr);
    // The first Ctrl+click appends RSSI to the series, while SelectedField and the checked radio
    // button stay on Active COM.
    CtrlClick(kRssi);
    EXPECT_EQ(Series().fields(), (std::vector<int>{kActiveCom, kRssi}));
    EXPECT_TRUE(Selector(kActiveCom)->isChecked()) << "the chosen field stays chosen";
    EXPECT_FALSE(Selector(kRssi)->isChecked()) << "Ctrl+click does not choose";
    EXPECT_EQ(w.state.SelectedField, kActiveCom);
    EXPECT_EQ(LegendNames(), (QStringList{"Active COM", "RSSI"}));
    ASSERT_EQ(Chart()->graphCount(), 2);
    const QCPGraph* rssi = Chart()->graph(1);
    EXPECT_EQ(rssi->data()->size(), kRecords);
    // Data index 9 is row 10, since rows start at 1 and indices at 0.
    EXPECT_EQ(rssi->data()->at(9)->value, 10 % 7) << "row 10 holds record 10's value";
    EXPECT_EQ(rssi->lineStyle(), QCPGraph::lsLine) << "added fields are lines";
    EXPECT_NE(rssi->pen().color(), Chart()->lineSeries()->pen().color()) << "a colour of its own";
    EXPECT_TRUE(Chart()->barSeries()->visible()) << "the chosen field keeps its bars";

    // A second Ctrl+click on a field already in the series takes it out again; with one field
    // left, the legend hides.
    CtrlClick(kRssi);
    EXPECT_EQ(Series().fields(), (std::vector<int>{kActiveCom}));
    EXPECT_EQ(Chart()->graphCount(), 1);
    EXPECT_FALSE(Chart()->legend->visible());

    CtrlClick(kRssi);
    CtrlClick(kTxPowerRefl);
    // The plain click replaces the whole series with MCU Temp and drops the right axis along with
    // the dBm field.
    Click(kMcuTemp);
    EXPECT_EQ(Series().fields(), (std::vector<int>{kMcuTemp})) << "a plain click shows one field, as always";
    EXPECT_EQ(Chart()->graphCount(), 1);
    EXPECT_FALSE(Chart()->legend->visible());
    EXPECT_FALSE(Chart()->yAxis2->visible());
}

TEST_F(SeriesInWindow, FourFieldsAtMostAndTwoUnitsTheSecondOnTheRight)
{
    // TX Power refl carries dBm and Active COM has no unit, so the new field gets the right axis.
    CtrlClick(kTxPowerRefl);
    EXPECT_TRUE(Chart()->yAxis2->visible()) << "dBm beside a field without unit";
    EXPECT_EQ(Chart()->graph(1)->valueAxis(), Chart()->yAxis2);
    // The right axis spans the dBm values, the left one the chosen field's.
    EXPECT_LE(Chart()->yAxis2->range().lower, -kRecords);
    EXPECT_GE(Chart()->yAxis2->range().upper, -1);
    EXPECT_GT(Chart()->yAxis2->range().lower, -kRecords * 1.2);
    // Active COM runs 101..220, so the left axis tops out between 220 and 242.
    EXPECT_LE(Chart()->yAxis->range().upper, (100 + kRecords) * 1.1);
    EXPECT_GE(Chart()->yAxis->range().upper, 100 + kRecords);
    EXPECT_LT(Chart()->axisRect()->rect().right(), Chart()->yAxis2->axisRect()->outerRect().right() - 20)
        << "room for the right axis's labels";

    // MCU Temp (C) would be a third unit. It is refused with a status message, and the series
    // keeps its two fields.
    CtrlClick(kMcuTemp);
    EXPECT_EQ(Status(), "MCU Temp (C) not added: the chart has two units already");
    EXPECT_EQ(Series().count(), 2);

    CtrlClick(kTxPowerForw);  // dBm again: the right axis
    CtrlClick(kRssi);         // no unit: the left axis
    // Accepted fields are appended in click order, whichever axis they take.
    EXPECT_EQ(Series().fields(), (std::vector<int>{kActiveCom, kTxPowerRefl, kTxPowerForw, kRssi}));
    EXPECT_EQ(Chart()->graph(3)->valueAxis(), Chart()->yAxis);
    // TX Power forw reaches 1120 dBm, so the right axis now spans both dBm fields.
    EXPECT_GE(Chart()->yAxis2->range().upper, 1000 + kRecords) << "both dBm fields in the right axis";
    EXPECT_EQ(LegendNames(), (QStringList{"Active COM", "TX Power refl (dBm)", "TX Power forw (dBm)", "RSSI"}));

    // Field 5 is the fifth candidate; the four-field limit is hit before any unit check.
    CtrlClick(kMcuTemp - 7);  // Reboots, a fifth field
    EXPECT_EQ(Status(), "The chart shows at most four fields");
    EXPECT_EQ(Series().count(), 4);

    // Ctrl+click on the chosen field neither removes it nor changes the count; the status text
    // points to the plain click instead.
    CtrlClick(kActiveCom);
    EXPECT_EQ(Status(), "Active COM heads the chart; a plain click on another field replaces it");
    EXPECT_EQ(Series().count(), 4);

    // Taking out both dBm fields frees the second unit slot, so MCU Temp is accepted afterwards
    // and appended after RSSI.
    CtrlClick(kTxPowerRefl);
    CtrlClick(kTxPowerForw);
    EXPECT_FALSE(Chart()->yAxis2->visible()) << "the right axis goes with its last field";
    CtrlClick(kMcuTemp);
    EXPECT_EQ(Series().fields(), (std::vector<int>{kActiveCom, kRssi, kMcuTemp})) << "now a second unit again";
}

TEST_F(SeriesInWindow, CtrlSpaceOnTheFocusedSelectorDoesTheSame)
{
    // The selector is focused first, because the key event goes to the selector itself, as it
    // would for a user tabbing to it.
    Selector(kRssi)->setFocus();
    QTest::keyClick(Selector(kRssi), Qt::Key_Space, Qt::ControlModifier);
    EXPECT_EQ(Series().fields(), (std::vector<int>{kActiveCom, kRssi}));
    EXPECT_FALSE(Selector(kRssi)->isChecked());
}

// Whoever adds and takes away fields, opens the statistics and closes them
// again, finds the chart as it was, pixel for pixel.
TEST_F(SeriesInWindow, BackToOneFieldTheChartIsAsBefore)
{
    // The reference image is grabbed before any field or statistics change. The final comparison
    // is exact, pixel for pixel.
    const QImage before = Chart()->grab().toImage();
    CtrlClick(kTxPowerRefl);
    CtrlClick(kRssi);
    // The first trigger turns the statistics box on, the second turns it off again.
    w.window->chartExplorer().statistics().action()->trigger();
    EXPECT_NE(Chart()->grab().toImage(), before);
    w.window->chartExplorer().statistics().action()->trigger();
    CtrlClick(kRssi);
    CtrlClick(kTxPowerRefl);
    EXPECT_EQ(Chart()->grab().toImage(), before);
}

// With several fields the readout gives each field's value on a line of its
// own, named as in the legend; with one, its one line as before.
TEST_F(SeriesInWindow, TheReadoutNamesTheValueOfEachField)
{
    QLabel* readout = w.window->chartExplorer().readout();
    // The pointer stands at row 30's key pixel, halfway down the plot.
    Hover(Chart(), RowPixel(*Chart(), 30));
    ASSERT_TRUE(readout->isVisible());
    // With one field, the readout is one line: the row number, the receive time and the value,
    // separated by two spaces.
    EXPECT_EQ(readout->text().toStdString(), "#30  2017-07-11 12:30:00  130");

    CtrlClick(kTxPowerRefl);
    CtrlClick(kTxPowerForw);
    Hover(Chart(), RowPixel(*Chart(), 40));
    ASSERT_TRUE(readout->isVisible());
    // With several fields, a header line gives the row and time, and then each field has its own
    // line. A unit follows the value after a space; Active COM has none.
    EXPECT_EQ(readout->text().toStdString(),
              "#40  2017-07-11 12:40:00\nActive COM  140\nTX Power refl  -40 dBm\nTX Power forw  1040 dBm");

    // The added fields are removed in reverse order; the readout goes back to the one-line form.
    CtrlClick(kTxPowerForw);
    CtrlClick(kTxPowerRefl);
    Hover(Chart(), RowPixel(*Chart(), 30));
    EXPECT_EQ(readout->text().toStdString(), "#30  2017-07-11 12:30:00  130");
}

// The statistics box over a chart of ChartStore's records: field 3 holds
// 100 + n for record n.
class StatisticsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The chart has the size it has in the window, so the layout and pixel checks match the
        // real window.
        chart.resize(kChartWidth, kChartHeight);
        chart.show();
    }
    // Plot replaces the store and draws field 3 as bars; later changes to the series need another
    // PlotFieldHistory call.
    void Plot(int rows)
    {
        state = ChartStore(rows);
        chart.PlotFieldHistory(state, 3, true);
    }
    void ShowStatistics()
    {
        // A context-menu event at (20, 20) inside the chart opens the explorer's menu, the way a
        // right-click would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), chart.mapToGlobal(QPoint(20, 20)));
        QApplication::sendEvent(&chart, &event);
        QMenu* menu = explorer.contextMenu();
        ASSERT_TRUE(menu->isVisible());
        QAction* statistics = StatisticsEntry();
        ASSERT_NE(statistics, nullptr);
        ASSERT_TRUE(statistics->isCheckable());
        // The menu is hidden before the checkable entry is triggered.
        menu->hide();
        statistics->trigger();
    }
    // Returns the first menu action whose objectName is "Statistics", or null when no action has
    // that name.
    QAction* StatisticsEntry()
    {
        for (QAction* action : explorer.contextMenu()->actions())
            if (action->objectName() == "Statistics")
                return action;
        return nullptr;
    }
    QLabel* Box() const { return chart.findChild<QLabel*>("chartStatistics"); }
    QString Shown() const
    {
        // toPlainText turns each <br> into U+2028, a line separator; it is replaced with '\n' so
        // that the expected strings can use plain newlines.
        return QTextDocumentFragment::fromHtml(Box()->text()).toPlainText().replace(QChar::LineSeparator, u'\n');
    }
    QString Spoken() const
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(Box());
        // The accessible name and description are joined with " | ", so one string checks both
        // parts.
        return accessible->text(QAccessible::Name) + " | " + accessible->text(QAccessible::Description);
    }

    TelemetryState state;
    HistoryChart chart;
    // The explorer holds the chart and the state, so it is declared after both and constructed
    // once they exist.
    ChartExplorer explorer{chart, state};
};

TEST_F(StatisticsTest, FiguresOfTheRowsInViewFollowingZoomPanAndNewRecords)
{
    Plot(10);
    ShowStatistics();
    ASSERT_TRUE(Box()->isVisible());
    // 101..110: mean 105.5, sample deviation sqrt(82.5 / 9) = 3.02765...
    EXPECT_EQ(Shown(), QString::fromUtf8("\u25A0 Active COM: n 10, min 101, max 110, mean 105.5, sd 3.02765"));
    EXPECT_EQ(Spoken(), "Chart statistics | Active COM: 10 values, minimum 101, maximum 110, mean 105.5, standard "
                        "deviation 3.02765.");
    // The statistics box must lie wholly inside the plot's rectangle, not over the axes.
    EXPECT_TRUE(chart.axisRect()->rect().contains(Box()->geometry())) << "inside the plot";

    Plot(300);
    // At 300 records the values run 101..400, with mean (101 + 400) / 2 = 250.5. The box updates
    // on the replot alone.
    EXPECT_TRUE(Shown().contains("n 300, min 101, max 400, mean 250.5")) << "new records count at once";
    // Six wheel notches at row 150, then a drag from row 150 to row 120 pans the view. The rows in
    // view are then read back rather than predicted.
    Wheel(&chart, RowPixel(chart, 150), 6);
    Drag(&chart, RowPixel(chart, 150), RowPixel(chart, 120));
    const RowsInView rows = RowsWithin(explorer.view(), 300);
    ASSERT_LT(rows.count(), 300);
    // Rows a..b hold 100 + a..100 + b: their mean is the middle one.
    EXPECT_TRUE(Shown().contains(QStringLiteral("n %1, min %2, max %3, mean %4")
                                     .arg(rows.count())
                                     .arg(100 + rows.first)
                                     .arg(100 + rows.last)
                                     .arg(100 + (rows.first + rows.last) / 2.0)))
        << Shown().toStdString();

    // Triggering the checkable entry again hides the box.
    StatisticsEntry()->trigger();
    EXPECT_FALSE(Box()->isVisible());
}

TEST_F(StatisticsTest, AddedLinesAreDrawnOverTheBars)
{
    Plot(20);
    // Field 6 carries dBm while field 3 has none, so the toggle puts it on the right axis. The
    // chart shows it only after the next PlotFieldHistory.
    ASSERT_EQ(explorer.series().toggle(6), ChartSeries::Toggle::Added);  // dBm: the right axis
    chart.PlotFieldHistory(state, 3, true);
    // Row 10's bar reaches 110 of about 121; the line at -10.5 crosses it halfway up.
    const QPoint crossing(static_cast<int>(std::lround(chart.xAxis->coordToPixel(10))),
                          static_cast<int>(std::lround(chart.yAxis2->coordToPixel(-10.5))));
    // Pixel y grows downward. A top of the bar above the crossing means the crossing point lies
    // inside the bar.
    ASSERT_LT(chart.yAxis->coordToPixel(110), crossing.y()) << "the crossing lies within the bar";
    // The image is rendered with toPixmap, so it does not depend on the on-screen window being
    // painted.
    const QImage picture = chart.toPixmap().toImage();
    const QColor bar = chart.barSeries()->brush().color();
    const QColor line = explorer.series().colourOf(6);
    bool lineSeen = false;
    // Three pixels around the crossing are checked, in case rounding puts the line one pixel off.
    for (int dy = -1; dy <= 1; ++dy) {
        const QColor at = picture.pixelColor(crossing + QPoint(0, dy));
        // Smoothed, the line mixes with the bar; a third of the way to its colour shows it.
        lineSeen = lineSeen || at.green() - bar.green() > (line.green() - bar.green()) / 3;
    }
    EXPECT_TRUE(lineSeen) << "the line is hidden behind the bar";
}

TEST_F(StatisticsTest, ReceiveTimesOfTheFirstAndLastRowInViewInTheUsersLocale)
{
    // The German locale gives decimal commas: -1,5 and 0,645497.
    ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    state = ChartStore(4);
    // The first stamp is empty and the last one is in day.month.year form. The received range is
    // expected from 12:30:07 to 12:40:00, written year first, as in the expected text.
    const char* stamps[] = {"", "2017-07-11 12:30:07", "2017-07-11 12:31:07", "11.07.2017 12:40:00"};
    for (int n = 0; n < 4; ++n) {
        state.Records[static_cast<std::size_t>(n)].RxTime = stamps[n];
        // The values are 0, -0.5, -1 and -1.5. The mean is -0.75; the squared deviations sum to
        // 1.25, and sqrt(1.25 / 3) = 0.645497.
        state.Records[static_cast<std::size_t>(n)].Values[6] = -0.5 * n;
    }
    // Field 6 is drawn as a line, so the statistics do not depend on the bar style.
    chart.PlotFieldHistory(state, 6, false);
    ShowStatistics();
    EXPECT_EQ(Shown(), QString::fromUtf8("\u25A0 TX Power refl (dBm): n 4, min -1,5, max 0, mean -0,75, sd 0,645497\n"
                                         "Received 2017-07-11 12:30:07 UTC to 2017-07-11 12:40:00 UTC"));
}

}  // namespace
}  // namespace norvane
