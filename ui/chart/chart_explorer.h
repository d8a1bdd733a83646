#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QMap>
#include <QObject>
#include <QPoint>
#include <QString>
#include <qcustomplot.h>

#include "decoder/field_limits.h"
#include "decoder/telemetry_state.h"
#include "ui/chart/chart_axis.h"
#include "ui/chart/chart_rows.h"

class QAction;
class QLabel;
class QMenu;

namespace norvane {

class ChartSeries;
class HistoryChart;
class StatisticsOverlay;

// Makes the history chart explorable: the wheel zooms the row axis around the
// pointer, a drag pans it, a double-click or Home shows all rows again; a
// readout names the row under the pointer, a click asks for its record, a
// thin marker stands on the record the panel shows, and a context menu saves
// the chart or copies the values in view. Until the user zooms, the chart
// shows exactly what its plot drew. All of it works the same on the row axis
// and on the time axis, through the chart's one ChartAxis.
//
// New rows of a live store move a view that ends at the newest record along,
// keeping its width; a view elsewhere stays where the user put it.
class ChartExplorer : public QObject {
    Q_OBJECT
public:
    ChartExplorer(HistoryChart& chart, const TelemetryState& state, QObject* parent = nullptr);
    ~ChartExplorer() override;

    // The record the panel shows; the marker stands on its row.
    void setShownRecord(int record);
    // Where status texts go (the window's status line).
    void setStatusSink(std::function<void(const QString&)> sink) { status_ = std::move(sink); }
    // The fields' limits: the readout names the limit a row's value crosses.
    void setLimits(const LimitsTable* limits) { limits_ = limits; }
    // Asks for the file "Save Chart As..." writes, starting in `folder`; an
    // empty name cancels.
    using SavePathChooser = std::function<QString(QWidget* parent, const QString& folder)>;
    void setSavePathChooser(SavePathChooser chooser) { chooseSavePath_ = std::move(chooser); }

    RowSpan view() const;
    const ChartAxis& axis() const;
    bool showsAllRows() const { return showsAll_; }
    QLabel* readout() const { return readout_; }
    QCPItemStraightLine* marker() const { return marker_; }
    QMenu* contextMenu();
    // The fields beside the chosen one, and the statistics of the rows in view.
    ChartSeries& series() const { return *series_; }
    StatisticsOverlay& statistics() const { return *statistics_; }
    // The check of "Time Axis" in the menu, as remembered.
    void setTimeAxisChecked(bool on);

    // What the mouse and keyboard do, also callable directly.
    void zoom(double anchorRow, double factor);
    void pan(double rows);
    void showAllRows();
    // Scrolls a zoomed view so that `record` stands in it, as after a key
    // that moved to it; the hover readout goes.
    void keepInView(int record);
    void saveChartAs();
    void copyValues();

signals:
    // A row was clicked (not dragged): its record should be shown.
    void recordClicked(int record);
    // "Time Axis" was checked or cleared in the menu.
    void timeAxisChosen(bool on);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onPlotted(int field, int rows, bool bars);
    // Puts `span` in place: rows, labels, value axis and series; redraws
    // unless a plot is about to.
    void applyView(const RowSpan& span, bool redraw);
    void restorePlottedView();
    void showBarsWithin(const RowsInView& places);
    void labelView(const RowSpan& span, const RowsInView& places);
    const RowExtremes& extremes();
    double rowValue(int row) const { return rowValue(row, field_); }
    double rowValue(int row, int field) const;
    double placeValue(int place) const { return rowValue(axis().rowAt(place)); }
    // A field's value in the readout: number, unit and the limit it crosses.
    QString readoutValue(int row, int field) const;
    std::optional<int> rowAt(const QPoint& pixel) const;
    void updateReadout(const QPoint& pixel);
    void placeReadout(const QPoint& pixel);
    void hideReadout();
    void placeMarker(bool redraw);
    void report(const QString& text);
    QString saveFolder() const;
    QString exportTitle() const;
    // The records in view, in the order the axis shows them.
    std::vector<int> rowsInView() const;

    HistoryChart& chart_;
    const TelemetryState& state_;
    QLabel* readout_ = nullptr;
    QCPLayer* markerLayer_ = nullptr;
    QCPItemStraightLine* marker_ = nullptr;
    QMenu* menu_ = nullptr;
    ChartSeries* series_ = nullptr;
    StatisticsOverlay* statistics_ = nullptr;
    QAction* timeAxisAction_ = nullptr;
    bool timeAxisChecked_ = false;
    std::function<void(const QString&)> status_;
    const LimitsTable* limits_ = nullptr;
    SavePathChooser chooseSavePath_;
    QString lastSaveFolder_;  // where the last chart went, in this run

    // What the last plot drew, to return to it exactly.
    int field_ = 0;
    int rows_ = 0;
    int places_ = 0;
    bool timeAxis_ = false;
    bool bars_ = true;
    bool impulses_ = false;  // bars drawn as lines from zero, being denser than pixels
    QMap<double, QString> plottedTicks_;
    QCPRange plottedValues_;

    bool showsAll_ = true;
    RowSpan span_;  // the rows in view while zoomed
    std::unique_ptr<RowExtremes> extremes_;  // built at the first zoom after a plot
    int shownRecord_ = 0;
    int readoutRow_ = 0;

    // A left press becomes a drag once the pointer moves far enough.
    bool pressed_ = false;
    bool dragging_ = false;
    QPoint pressPixel_;
    RowSpan pressSpan_;
};

}  // namespace norvane
