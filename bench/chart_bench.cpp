// Build plus draw of the field history chart at the size it has in the window,
// and the steps of exploring it: zoom, pan, readout, click to record; the same
// on the time axis, a record received into a zoomed view, and the window
// growing to 1920 x 1080.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include "decoder/telemetry_state.h"
#include "decoder/utc_time.h"
#include "ui/chart/chart_axis.h"
#include "ui/chart/chart_explorer.h"
#include "ui/chart/history_chart.h"
#include "ui/main_window.h"

namespace {

constexpr int kChartWidth = 657;
constexpr int kChartHeight = 249;

// `rows` records whose fields 3 and 6 wander like real telemetry (from
// `seed`), record i received at `stamp(i)`.
template <typename Stamp>
std::unique_ptr<norvane::TelemetryState> MakeStore(int rows, unsigned seed, Stamp stamp)
{
    auto store = std::make_unique<norvane::TelemetryState>();
    store->Records.resize(static_cast<std::size_t>(rows));
    unsigned noise = seed;
    for (int i = 0; i < rows; ++i) {
        auto& record = store->Records[static_cast<std::size_t>(i)];
        noise = noise * 1103515245u + 12345u;
        record.Values[3] = 1 + (i / 500) % 3;
        record.Values[6] = -20.0 + static_cast<double>(noise >> 20) / 512.0;
        record.RxTime = stamp(i);
    }
    store->RecordCount = rows;
    return store;
}

// A store of `rows` records, each stamped with a running time of day.
norvane::TelemetryState& Store(int rows)
{
    static std::map<int, std::unique_ptr<norvane::TelemetryState>> stores;
    auto& store = stores[rows];
    if (!store)
        store = MakeStore(rows, 12345, [](int i) {
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "2017-07-11 %02d:%02d:%02d", (i / 3600) % 24, (i / 60) % 60, i % 60);
            return std::string(stamp);
        });
    return *store;
}

norvane::HistoryChart& Chart()
{
    static norvane::HistoryChart* chart = [] {
        auto* c = new norvane::HistoryChart;
        c->resize(kChartWidth, kChartHeight);
        c->show();
        return c;
    }();
    return *chart;
}

// Every iteration switches field, as a click on a field selector does.
void BM_PlotFieldHistory(benchmark::State& bench)
{
    const int rows = static_cast<int>(bench.range(0));
    const bool bars = bench.range(1) != 0;
    const auto& store = Store(rows);
    auto& chart = Chart();
    chart.PlotFieldHistory(store, 3, bars);  // settles the layout
    int field = 3;
    for (auto _ : bench) {
        field = field == 3 ? 6 : 3;
        chart.PlotFieldHistory(store, field, bars);
    }
    bench.SetLabel(bars ? "bars" : "line");
}

BENCHMARK(BM_PlotFieldHistory)
    ->ArgsProduct({{500, 1000, 100000, 1000000}, {1, 0}})
    ->ArgNames({"rows", "bars"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);


// Exploring the chart: each step until it is on the screen again.
QPoint RowPixel(const QCustomPlot& chart, double row)
{
    return {static_cast<int>(std::lround(chart.xAxis->coordToPixel(row))), chart.axisRect()->center().y()};
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

// A chart plotted from `rows` records, shown, with half of its rows in view.
// Charts and windows live until the program ends, past the application.
norvane::HistoryChart& ZoomedChart(int rows, bool bars, norvane::ChartExplorer*& explorer)
{
    struct Explored {
        norvane::HistoryChart* chart;
        norvane::ChartExplorer* explorer;
    };
    static std::map<std::pair<int, bool>, Explored> charts;
    Explored& explored = charts[{rows, bars}];
    if (!explored.chart) {
        explored.chart = new norvane::HistoryChart;
        explored.explorer = new norvane::ChartExplorer(*explored.chart, Store(rows), explored.chart);
        explored.chart->resize(kChartWidth, kChartHeight);
        explored.chart->show();
        explored.chart->PlotFieldHistory(Store(rows), 6, bars);
        explored.explorer->setShownRecord(rows / 3);
    }
    explored.explorer->showAllRows();
    explored.explorer->zoom(rows / 2.0, 0.5);
    QCoreApplication::processEvents();
    explorer = explored.explorer;
    return *explored.chart;
}

// One notch of the wheel, in and out in turn, until the chart is on screen.
void BM_ZoomStep(benchmark::State& bench)
{
    const int rows = static_cast<int>(bench.range(0));
    norvane::ChartExplorer* explorer = nullptr;
    auto& chart = ZoomedChart(rows, bench.range(1) != 0, explorer);
    const QPoint pointer = RowPixel(chart, rows * 0.6);
    int notches = 1;
    for (auto _ : bench) {
        QWheelEvent wheel(pointer, chart.mapToGlobal(pointer), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &wheel);
        QCoreApplication::processEvents();
        notches = -notches;
    }
    bench.SetLabel(bench.range(1) != 0 ? "bars" : "line");
}

// One step of a drag, 20 pixels one way and back.
void BM_PanStep(benchmark::State& bench)
{
    const int rows = static_cast<int>(bench.range(0));
    norvane::ChartExplorer* explorer = nullptr;
    auto& chart = ZoomedChart(rows, bench.range(1) != 0, explorer);
    const QPoint from = chart.axisRect()->center();
    SendMouse(&chart, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : bench) {
        step = step == 0 ? 20 : 0;
        SendMouse(&chart, QEvent::MouseMove, from + QPoint(step, 0), Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    SendMouse(&chart, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
    bench.SetLabel(bench.range(1) != 0 ? "bars" : "line");
}

// The pointer moves between two rows over the plot; the readout follows.
void BM_ReadoutMove(benchmark::State& bench)
{
    const int rows = static_cast<int>(bench.range(0));
    norvane::ChartExplorer* explorer = nullptr;
    auto& chart = ZoomedChart(rows, true, explorer);
    const QPoint a = RowPixel(chart, rows * 0.45);
    const QPoint b = RowPixel(chart, rows * 0.55);
    bool atA = false;
    for (auto _ : bench) {
        atA = !atA;
        SendMouse(&chart, QEvent::MouseMove, atA ? a : b, Qt::NoButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }
    if (explorer->readout()->text().isEmpty())
        bench.SkipWithError("no readout");
}

// A click on a row of the chart in the window until the panel shows its
// record and the marker stands on it.
void BM_ClickToRecord(benchmark::State& bench)
{
    const int rows = static_cast<int>(bench.range(0));
    static std::map<int, norvane::Form1*> windows;
    static QTemporaryDir folder;
    auto& window = windows[rows];
    if (!window) {
        auto& state = Store(rows);
        window = new norvane::Form1(
            state, norvane::StartupPlaces{folder.path(), folder.path(), folder.path()});
        state.RecordCount = rows;  // the start-up step emptied the store
        window->show();
        window->SelectField(3);
        window->RefreshNavigator();
        QCoreApplication::processEvents();
    }
    auto* chart = window->findChild<norvane::HistoryChart*>("MSChart1");
    const QPoint a = RowPixel(*chart, rows * 0.3);
    const QPoint b = RowPixel(*chart, rows * 0.7);
    bool atA = false;
    for (auto _ : bench) {
        atA = !atA;
        SendMouse(chart, QEvent::MouseButtonPress, atA ? a : b, Qt::LeftButton, Qt::LeftButton);
        SendMouse(chart, QEvent::MouseButtonRelease, atA ? a : b, Qt::LeftButton, Qt::NoButton);
        QCoreApplication::processEvents();
    }
}

BENCHMARK(BM_ZoomStep)
    ->ArgsProduct({{1000, 1000000}, {1, 0}})
    ->ArgNames({"rows", "bars"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_PanStep)
    ->ArgsProduct({{1000, 1000000}, {1, 0}})
    ->ArgNames({"rows", "bars"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ReadoutMove)
    ->Arg(1000)
    ->Arg(1000000)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_ClickToRecord)
    ->Arg(1000)
    ->Arg(1000000)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// Where record i of a pass store was received: passes of 60 records ten
// seconds apart, 90 minutes between passes.
std::string PassStamp(int i)
{
    return norvane::UtcStampText((1500000000LL + i / 60 * 5400LL + i % 60 * 10LL) * 1000, false);
}

// A store of `rows` records in passes, as a station logging for years would
// hold; every 50th record has no receive time.
norvane::TelemetryState& PassStore(int rows)
{
    static std::map<int, std::unique_ptr<norvane::TelemetryState>> stores;
    auto& store = stores[rows];
    if (!store)
        store = MakeStore(rows, 4321, [](int i) {
            return i % 50 == 49 ? std::string() : PassStamp(i);
        });
    return *store;
}

// The time axis of a pass store, made once like a load does; each iteration
// switches field and draws.
void BM_TimeAxisFullDraw(benchmark::State& bench)
{
    const int rows = static_cast<int>(bench.range(0));
    const bool bars = bench.range(1) != 0;
    const auto& store = PassStore(rows);
    auto& chart = Chart();
    chart.setTimeAxis(true);
    chart.PlotFieldHistory(store, 3, bars);  // makes the axis, settles the layout
    int field = 3;
    for (auto _ : bench) {
        field = field == 3 ? 6 : 3;
        chart.PlotFieldHistory(store, field, bars);
    }
    chart.setTimeAxis(false);
    bench.SetLabel(bars ? "bars" : "line");
}

// Making the time axis of a store, once per load.
void BM_TimeAxisMake(benchmark::State& bench)
{
    const int rows = static_cast<int>(bench.range(0));
    const auto& store = PassStore(rows);
    for (auto _ : bench)
        benchmark::DoNotOptimize(norvane::ChartAxis::Times(store, rows).places());
}

// Explorers over the pass store on either axis, zoomed to a tenth of the
// records around the middle.
struct ExploredPasses {
    norvane::TelemetryState state;
    norvane::HistoryChart* chart = nullptr;
    norvane::ChartExplorer* explorer = nullptr;
};

ExploredPasses& Passes(int rows, bool timeAxis)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<ExploredPasses>> made;
    auto& explored = made[{rows, timeAxis}];
    if (!explored) {
        explored = std::make_unique<ExploredPasses>();
        explored->state = PassStore(rows);
        explored->chart = new norvane::HistoryChart;
        explored->chart->setTimeAxis(timeAxis);
        explored->explorer = new norvane::ChartExplorer(*explored->chart, explored->state, explored->chart);
        explored->chart->resize(kChartWidth, kChartHeight);
        explored->chart->show();
        explored->chart->PlotFieldHistory(explored->state, 6, false);
    }
    const norvane::RowSpan all = explored->chart->axis().all();
    explored->explorer->showAllRows();
    explored->explorer->zoom((all.lower + all.upper) / 2, 0.1);
    QCoreApplication::processEvents();
    return *explored;
}

void BM_TimeAxisZoomStep(benchmark::State& bench)
{
    ExploredPasses& p = Passes(static_cast<int>(bench.range(0)), true);
    const QPoint pointer = p.chart->axisRect()->center() + QPoint(60, 0);
    int notches = 1;
    for (auto _ : bench) {
        QWheelEvent wheel(pointer, p.chart->mapToGlobal(pointer), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(p.chart, &wheel);
        QCoreApplication::processEvents();
        notches = -notches;
    }
}

void BM_TimeAxisPanStep(benchmark::State& bench)
{
    ExploredPasses& p = Passes(static_cast<int>(bench.range(0)), true);
    const QPoint from = p.chart->axisRect()->center();
    SendMouse(p.chart, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    int step = 0;
    for (auto _ : bench) {
        step = step == 0 ? 20 : 0;
        SendMouse(p.chart, QEvent::MouseMove, from + QPoint(step, 0), Qt::NoButton, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    SendMouse(p.chart, QEvent::MouseButtonRelease, from, Qt::LeftButton, Qt::NoButton);
}

// One record received while the chart is zoomed: into a view elsewhere
// (follow 0), or into a view at the newest record that moves along (1).
void BM_LiveRecordZoomed(benchmark::State& bench)
{
    const int rows = static_cast<int>(bench.range(0));
    const bool follow = bench.range(1) != 0;
    const bool timeAxis = bench.range(2) != 0;
    ExploredPasses& p = Passes(rows, timeAxis);
    if (follow)
        p.explorer->pan(p.chart->axis().all().upper);
    int next = p.state.RecordCount;
    for (auto _ : bench) {
        bench.PauseTiming();
        norvane::TelemetryRecord record = p.state.record(next % rows + 1);
        record.RxTime = PassStamp(next);
        p.state.Records.push_back(record);
        p.state.RecordCount = ++next;
        bench.ResumeTiming();
        p.chart->PlotFieldHistory(p.state, 6, false);
        QCoreApplication::processEvents();
    }
    if (p.explorer->showsAllRows())
        bench.SkipWithError("the view was reset");
    bench.SetLabel(std::string(timeAxis ? "time" : "rows") + (follow ? ", following" : ", elsewhere"));
}

// The window over a million records grows to 1920 x 1080 and back; each step
// until it is drawn.
void BM_WindowResize(benchmark::State& bench)
{
    const int rows = static_cast<int>(bench.range(0));
    const bool timeAxis = bench.range(1) != 0;
    static std::map<std::pair<int, bool>, norvane::Form1*> windows;
    static QTemporaryDir folder;
    auto& window = windows[{rows, timeAxis}];
    if (!window) {
        auto& state = PassStore(rows);
        window = new norvane::Form1(state, norvane::StartupPlaces{folder.path(), folder.path(), folder.path()});
        state.RecordCount = rows;  // the start-up step emptied the store
        window->show();
        window->findChild<norvane::HistoryChart*>("MSChart1")->setTimeAxis(timeAxis);
        window->SelectField(3);
        window->RefreshNavigator();
        QCoreApplication::processEvents();
    }
    const QSize first = window->minimumSize();
    bool large = false;
    for (auto _ : bench) {
        large = !large;
        window->resize(large ? QSize(1920, 1080) : first);
        QCoreApplication::processEvents();
        window->findChild<QWidget*>("MSChart1")->repaint();
    }
    bench.SetLabel(timeAxis ? "time" : "rows");
}

BENCHMARK(BM_TimeAxisFullDraw)
    ->ArgsProduct({{1000, 1000000}, {1, 0}})
    ->ArgNames({"rows", "bars"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TimeAxisMake)
    ->Arg(1000000)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TimeAxisZoomStep)
    ->Arg(1000000)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_TimeAxisPanStep)
    ->Arg(1000000)
    ->ArgName("rows")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_LiveRecordZoomed)
    ->ArgsProduct({{1000000}, {0, 1}, {0, 1}})
    ->ArgNames({"rows", "follow", "time"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_WindowResize)
    ->ArgsProduct({{1000000}, {0, 1}})
    ->ArgNames({"rows", "time"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace
