// Build plus draw of the field history chart at the size it has in the window.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>

#include <QApplication>

#include "decoder/telemetry_state.h"
#include "ui/history_chart.h"

namespace {

constexpr int kChartWidth = 657;
constexpr int kChartHeight = 249;

// A store of `rows` records whose fields 3 and 6 wander like real telemetry,
// each stamped with a running time of day.
const norvane::TelemetryState& Store(int rows)
{
    static std::map<int, std::unique_ptr<norvane::TelemetryState>> stores;
    auto& store = stores[rows];
    if (!store) {
        store = std::make_unique<norvane::TelemetryState>();
        store->Records.resize(static_cast<std::size_t>(rows));
        unsigned noise = 12345;
        for (int i = 0; i < rows; ++i) {
            auto& record = store->Records[static_cast<std::size_t>(i)];
            noise = noise * 1103515245u + 12345u;
            record.Values[3] = 1 + (i / 500) % 3;
            record.Values[6] = -20.0 + static_cast<double>(noise >> 20) / 512.0;
            char stamp[32];
            std::snprintf(stamp, sizeof stamp, "2017-07-11 %02d:%02d:%02d", (i / 3600) % 24, (i / 60) % 60, i % 60);
            record.RxTime = stamp;
        }
        store->RecordCount = rows;
    }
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

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
