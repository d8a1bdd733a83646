#pragma once

#include <string>
#include <string_view>

#include <QString>
#include <qcustomplot.h>

#include "decoder/telemetry_state.h"

namespace norvane {

// Up to this many rows every row carries a label; above it a label and a tick
// mark go on every RowsPerLabel(rows)-th row only.
inline constexpr int kRowsAllLabelled = 40;

// Rows per label and tick mark: rows / 40 rounded half to even, or 1 when
// every row is labelled.
int RowsPerLabel(int rows);

// The label of a row: characters 12 to 19 of the record's receive time, the
// time of day; fewer or none when the text is shorter.
QString RowLabel(std::string_view rxTime);

// The value axis for values low..high: a little room at both ends; bars keep
// zero inside and stand on the edge of the plot when all point one way.
QCPRange ValueRange(double low, double high, bool bars);

// The chart of one field over all records of the store (MSChart1).
class HistoryChart : public QCustomPlot {
    Q_OBJECT
public:
    explicit HistoryChart(QWidget* parent = nullptr);

    // Rebuilds the chart completely: one row per record 1..RecordCount, the
    // value of field `field`, as bars or as a line.
    void PlotFieldHistory(const TelemetryState& state, int field, bool bars);

    // Where row n stands along the row axis; every series is drawn through it.
    double rowKey(int row) const { return row; }

    // What the chart shows. The bar series draws bars while they are wider
    // than a pixel column; past that the graph draws them as vertical lines
    // from zero (lsImpulse), and otherwise it draws the line chart.
    QCPBars* barSeries() const { return bars_; }
    QCPGraph* lineSeries() const { return graph_; }
    // Tick marks and labels of the row axis: one entry per labelled row.
    const QMap<double, QString>& rowTicks() const { return rowTicker_->ticks(); }

signals:
    // A new plot is laid out and about to be drawn: a view of part of the
    // rows can be put in place before the one redraw.
    void plotted(int field, int rows, bool bars);

private:
    QCPBars* bars_;
    QCPGraph* graph_;
    QSharedPointer<QCPAxisTickerText> rowTicker_;
    QVector<QCPGraphData> points_;
};

}  // namespace norvane
