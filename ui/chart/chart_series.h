#pragma once

#include <vector>

#include <QColor>
#include <QObject>
#include <QString>
#include <qcustomplot.h>

#include "decoder/telemetry_state.h"
#include "ui/chart/chart_rows.h"

namespace norvane {

class HistoryChart;

// The fields the chart shows: the one chosen with a plain click, drawn by
// the chart as designed, and up to three more added beside it, each a line of
// its own colour. The set changes at the next plot. Fields of the first field's unit share the left value
// axis; fields of one other unit go on a right-hand axis. With one field the
// chart is left exactly as its plot drew it.
class ChartSeries : public QObject {
    Q_OBJECT
public:
    static constexpr int kMostSeries = 4;

    ChartSeries(HistoryChart& chart, const TelemetryState& state, QObject* parent = nullptr);
    ~ChartSeries() override;

    enum class Toggle { Added, Removed, Full, ThirdUnit, First };
    // Adds `field` beside the chosen one, or takes it away again. Refuses a
    // fifth field, a third unit, and the chosen field itself (a plain click
    // on another field replaces it).
    Toggle toggle(int field);
    // Back to the chosen field alone.
    void keepOnlyChosen();

    // The fields in the chart, the chosen one first.
    std::vector<int> fields() const;
    int count() const { return static_cast<int>(added_.size()) + 1; }
    // "caption (unit)", the chart frame's title for a field.
    QString nameOf(int field) const;
    QString unitOf(int field) const;
    QColor colourOf(int field) const;
    bool onRightAxis(int field) const;
    // The text of the status line for a refused toggle.
    QString refusal(Toggle outcome, int field) const;

    // Values of series `index` (0 the chosen field), one per place of the
    // last plot's axis (a record each, in the order the axis shows them);
    // read from the store at the first use after a plot.
    const std::vector<double>& values(int index);
    int places() const { return places_; }
    // The places within the horizontal range in view.
    RowsInView placesInView() const;
    // The records at places `first`..`last`, from the earliest to the latest
    // (none when the range is empty).
    RowsInView recordsOf(const RowsInView& places) const;

private:
    struct Added {
        int field;
        QColor colour;
        QCPGraph* graph;
        QVector<QCPGraphData> points;  // the graph's buffer, refilled in place at every plot
    };
    void onPlotted(int field, int rows, bool bars);
    void readColumns();
    void fitValueAxes();
    void showRightAxis(bool shown);
    void showLegend();
    int chosenField() const;

    HistoryChart& chart_;
    const TelemetryState& state_;
    std::vector<Added> added_;
    int plottedField_ = -1;
    int places_ = 0;
    bool bars_ = true;
    // Columns of the last plot, the chosen field first, for the statistics;
    // empty until asked for.
    std::vector<std::vector<double>> columns_;
    std::vector<int> columnFields_;
    bool rightAxisShown_ = false;
    QCP::MarginSides plotAutoMargins_;
    QMargins plotMargins_;
    QMargins plotMinimumMargins_;
};

}  // namespace norvane
