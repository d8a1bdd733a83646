#pragma once

#include <qcustomplot.h>

#include "decoder/telemetry_state.h"

namespace norvane {

// The chart of one field over all records of the store (MSChart1).
class HistoryChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit HistoryChart(QWidget* parent = nullptr);

    // Rebuilds the chart completely: one row per record 1..RecordCount, the
    // value of field `field`, as bars or as a line.
    void PlotFieldHistory(const TelemetryState& state, int field, bool bars);
};

}  // namespace norvane
