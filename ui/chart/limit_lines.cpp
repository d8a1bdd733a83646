/*
 * Keeps four dashed lines, one per limit kind, in step with the chart: after each plot it reads
 * the plotted field's limits and makes each line on first need, moves it to its limit's value, or
 * hides it. Lines once made persist for later plots and are only shown or hidden.
 */
#include "limit_lines.h"

#include "ui/chart/history_chart.h"
#include "ui/limit_marks.h"

namespace norvane {

ChartLimitLines::ChartLimitLines(HistoryChart& chart, const LimitsTable& limits, QObject* parent)
    : QObject(parent), chart_(chart), limits_(limits)
{
    connect(&chart_, &HistoryChart::plotted, this, [this](int field, int, bool) { onPlotted(field); });
}

void ChartLimitLines::onPlotted(int field)
{
    const FieldLimits none;
    const FieldLimits& limits =
        field >= 0 && field < kBeaconFields ? limits_[static_cast<std::size_t>(field)] : none;
    // The loop makes all four lines at once, so the first being null means none exist. Then a
    // field without limits needs nothing, while existing lines must still be hidden.
    if (!limits.any() && !lines_[0])
        return;
    const std::array<std::optional<double>, 4> values{limits.redLow, limits.yellowLow, limits.yellowHigh,
                                                      limits.redHigh};
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        QCPItemStraightLine*& line = lines_[i];
        if (!line) {
            // Made on the series' layer after them: a limit stays visible over bars.
            line = new QCPItemStraightLine(&chart_);
            line->setPen(QPen(LimitColour(static_cast<LimitKind>(i)), 1, Qt::DashLine));
            line->setAntialiased(false);
            line->setSelectable(false);
        }
        line->setVisible(values[i].has_value());
        if (values[i]) {
            // The two points only give the line a level direction. It runs across the whole chart
            // whatever the key range.
            line->point1->setCoords(0.0, *values[i]);
            line->point2->setCoords(1.0, *values[i]);
        }
    }
}

}  // namespace norvane
