#pragma once

#include <QObject>
#include <QString>

#include "decoder/telemetry_state.h"
#include "ui/chart/chart_rows.h"

class QAction;
class QLabel;

namespace norvane {

class ChartSeries;
class HistoryChart;

// "Statistics" in the chart's menu: a box inside the plot naming, for every
// series, the count, smallest, largest, mean and standard deviation of the
// rows in view, and the receive times of the first and the last of them. It
// follows every redraw: zoom, pan and new records. Screen readers read the
// same figures written out in words.
class StatisticsOverlay : public QObject {
    Q_OBJECT
public:
    StatisticsOverlay(HistoryChart& chart, ChartSeries& series, const TelemetryState& state, QObject* parent = nullptr);

    QAction* action() const { return action_; }
    QLabel* box() const { return box_; }

private:
    void setShown(bool shown);
    void refresh();

    HistoryChart& chart_;
    ChartSeries& series_;
    const TelemetryState& state_;
    QAction* action_;
    QLabel* box_;
};

}  // namespace norvane
