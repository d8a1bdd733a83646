// Several fields in the chart and their statistics, at the chart's size in
// the window: a full draw with one, two and four series, with and without
// the statistics box, and the statistics arithmetic alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <span>

#include <QAction>

#include "decoder/telemetry_state.h"
#include "ui/chart/chart_explorer.h"
#include "ui/chart/chart_series.h"
#include "ui/chart/history_chart.h"
#include "ui/chart/series_statistics.h"
#include "ui/chart/statistics_overlay.h"

namespace {

constexpr int kChartWidth = 657;
constexpr int kChartHeight = 249;
constexpr int kRows = 1000000;

// Fields 3 and 10 without unit, 6 and 7 in dBm, wandering like telemetry,
// each record stamped a second after the one before.
norvane::TelemetryState& Store()
{
    static std::unique_ptr<norvane::TelemetryState> store;
    if (!store) {
        store = std::make_unique<norvane::TelemetryState>();
        store->Records.resize(kRows);
        unsigned noise = 12345;
        for (int i = 0; i < kRows; ++i) {
            auto& record = store->Records[static_cast<std::size_t>(i)];
            noise = noise * 1103515245u + 12345u;
            record.Values[3] = 1 + (i / 500) % 3;
            record.Values[10] = -110.0 + static_cast<double>(noise >> 22) / 64.0;
            record.Values[6] = -20.0 + static_cast<double>(noise >> 20) / 512.0;
            record.Values[7] = 27.0 + static_cast<double>((noise >> 8) & 1023) / 256.0;
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "2017-07-%02d %02d:%02d:%02d", 1 + i / 86400, (i / 3600) % 24,
                          (i / 60) % 60, i % 60);
            record.RxTime = stamp;
        }
        store->RecordCount = kRows;
        store->FieldTable[3] = {"Active COM", ""};
        store->FieldTable[10] = {"RSSI", ""};
        store->FieldTable[6] = {"TX Power refl", "dBm"};
        store->FieldTable[7] = {"TX Power forw", "dBm"};
    }
    return *store;
}

struct Explored {
    norvane::HistoryChart* chart = nullptr;
    norvane::ChartExplorer* explorer = nullptr;
};

// A shown chart with `series` series and the statistics box on or off; it
// lives until the program ends.
Explored& Chart(int series, bool statistics)
{
    static std::map<std::pair<int, bool>, Explored> charts;
    Explored& explored = charts[{series, statistics}];
    if (!explored.chart) {
        explored.chart = new norvane::HistoryChart;
        explored.explorer = new norvane::ChartExplorer(*explored.chart, Store(), explored.chart);
        explored.chart->resize(kChartWidth, kChartHeight);
        explored.chart->show();
        explored.chart->PlotFieldHistory(Store(), 3, true);
        const int added[] = {10, 6, 7};
        for (int s = 1; s < series; ++s)
            explored.explorer->series().toggle(added[s - 1]);
        explored.explorer->statistics().action()->setChecked(statistics);
        explored.chart->PlotFieldHistory(Store(), 3, true);
        QCoreApplication::processEvents();
    }
    return explored;
}

// Everything a new plot costs: the chosen field's rows, the added series'
// rows, axes, legend, statistics, the drawing, until on the screen.
void BM_FullDraw(benchmark::State& bench)
{
    const int series = static_cast<int>(bench.range(0));
    const bool statistics = bench.range(1) != 0;
    Explored& explored = Chart(series, statistics);
    for (auto _ : bench) {
        explored.chart->PlotFieldHistory(Store(), 3, true);
        QCoreApplication::processEvents();
    }
    if (explored.explorer->series().count() != series)
        bench.SkipWithError("series not added");
}
BENCHMARK(BM_FullDraw)
    ->ArgsProduct({{1, 2, 4}, {0, 1}})
    ->ArgNames({"series", "statistics"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

// The figures of all rows of `series` series and the first and last receive
// time, from the columns the chart keeps.
void BM_StatisticsOfAllRows(benchmark::State& bench)
{
    const int series = static_cast<int>(bench.range(0));
    Explored& explored = Chart(series, false);
    norvane::ChartSeries& set = explored.explorer->series();
    for (int s = 0; s < series; ++s)
        set.values(s);  // read from the store once per plot, as the box does
    for (auto _ : bench) {
        for (int s = 0; s < series; ++s)
            benchmark::DoNotOptimize(norvane::StatisticsOf(std::span<const double>(set.values(s))));
        benchmark::DoNotOptimize(norvane::ReceiveTimesOf(Store(), 1, kRows));
    }
}
BENCHMARK(BM_StatisticsOfAllRows)
    ->Arg(1)
    ->Arg(4)
    ->ArgName("series")
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(7)
    ->ReportAggregatesOnly(true);

}  // namespace
