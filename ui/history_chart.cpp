#include "history_chart.h"

namespace norvane {

HistoryChart::HistoryChart(QWidget* parent) : QCustomPlot(parent) {}

void HistoryChart::PlotFieldHistory(const TelemetryState& /*state*/, int /*field*/, bool /*bars*/)
{
    // Placeholder until the chart is built.
    replot();
}

}  // namespace norvane
