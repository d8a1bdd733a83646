#pragma once

#include <string>
#include <string_view>

#include <QString>
#include <qcustomplot.h>

#include "decoder/telemetry_state.h"
#include "ui/chart/chart_axis.h"

namespace norvane {

class TimeBreakMarks;

// Up to this many rows every row carries a label; above it a label and a tick
// mark go on every RowsPerLabel(rows)-th row only.
inline constexpr int kRowsAllLabelled = 40;

// Rows per label and tick mark: rows / 40 rounded half to even, or 1 when
// every row is labelled.
int RowsPerLabel(int rows);

// Time labels stand level, each given this much room along the axis.
inline constexpr int kTimeLabelPixels = 80;
int TimeLabelsFitting(int plotWidth);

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
    // value of field `field`, as bars or as a line. When the store only grew
    // since the last plot of the same field, the new rows are added instead.
    void PlotFieldHistory(const TelemetryState& state, int field, bool bars);

    // Rows placed by their receive time instead of one after another; takes
    // effect at the next plot.
    void setTimeAxis(bool on) { timeAxis_ = on; }
    bool timeAxis() const { return timeAxis_; }
    // Where each record stands along the horizontal axis, for the last plot.
    const ChartAxis& axis() const { return axis_; }
    // The store was emptied: the next plot makes its axis anew.
    void forgetStore() { storeRows_ = -1; }
    // The rows of the plot before, when this plot continues the same store
    // with more rows (a live store grew); 0 otherwise.
    int continuedFrom() const { return continuedFrom_; }
    // Called from `plotted`: the picture on the screen stays right as it is.
    void keepPicture() { keepPicture_ = true; }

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
    // The store is the one plotted last, grown or not.
    bool storeContinues(const TelemetryState& state, int rows) const;
    void labelRows(const TelemetryState& state);

    QCPBars* bars_;
    QCPGraph* graph_;
    QSharedPointer<QCPAxisTickerText> rowTicker_;
    QVector<QCPGraphData> points_;

    bool timeAxis_ = false;
    ChartAxis axis_;
    TimeBreakMarks* breakMarks_ = nullptr;
    // What the last plot drew, to add rows to it.
    const TelemetryState* store_ = nullptr;
    int storeRows_ = -1;
    std::string lastRowStamp_;
    int plottedField_ = -1;
    bool plottedBars_ = true;
    bool barsAsBars_ = false;
    double low_ = 0.0;
    double high_ = 0.0;
    int continuedFrom_ = 0;
    bool keepPicture_ = false;
};

}  // namespace norvane
