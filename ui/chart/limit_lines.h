#pragma once

#include <array>

#include <QObject>

#include "decoder/field_limits.h"

class QCPItemStraightLine;

namespace norvane {

class HistoryChart;

// Draws the limits of the field a plot shows as dashed lines across the
// chart, amber for yellow limits and red for red ones. A chart whose field
// has no limits carries no lines at all.
class ChartLimitLines : public QObject {
    Q_OBJECT
public:
    ChartLimitLines(HistoryChart& chart, const LimitsTable& limits, QObject* parent = nullptr);

    // The line of each limit kind (red low, yellow low, yellow high, red
    // high); null until a field with limits is plotted, hidden while the
    // field plotted has no such limit.
    QCPItemStraightLine* line(LimitKind kind) const { return lines_[static_cast<std::size_t>(kind)]; }

private:
    void onPlotted(int field);

    HistoryChart& chart_;
    const LimitsTable& limits_;
    std::array<QCPItemStraightLine*, 4> lines_{};
};

}  // namespace norvane
