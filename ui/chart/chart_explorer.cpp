/*
 * Turns the user's actions on the history chart into a view: wheel zoom about the pointer, drag to
 * pan, double click or Home to show all, a readout of the record under the pointer, and a marker
 * at the record shown elsewhere. As an event filter on the chart, it maps mouse and key events to
 * a span of keys. applyView() then sets the horizontal range and labels, the value range from
 * cached extremes over the places in view, and for bar charts switches between bars and lines.
 * onPlotted() runs after each plot and decides whether the current view survives a new field,
 * chart type or live growth, or resets to all records. Every mapping between rows, places and keys
 * goes through the chart's ChartAxis, and the context menu saves the chart or copies the values in
 * view.
 */
#include "chart_explorer.h"

#include <algorithm>
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QWheelEvent>

#include "output/native_path.h"
#include "ui/chart/chart_export.h"
#include "ui/chart/chart_series.h"
#include "ui/chart/export_title.h"
#include "ui/chart/history_chart.h"
#include "ui/limit_marks.h"
#include "ui/chart/series_statistics.h"
#include "ui/chart/statistics_overlay.h"
#include "ui/panel_text.h"
#include "ui/window_style.h"

namespace norvane {

namespace {

// One notch of the wheel shows this share of the rows in view.
constexpr double kZoomPerNotch = 0.8;
// One notch forward shows 0.8 of the span, two show 0.64, and one back shows 1.25.
constexpr int kWheelNotch = 120;  // angleDelta of one notch
// Pixels between the readout and the plot's corner.
constexpr int kReadoutInset = 3;

const QColor kMarkerColour(230, 110, 0);

// Each byte becomes one character, so no byte sequence fails to convert.
QString Latin1(std::string_view bytes)
{
    return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// Offers PNG, SVG and PDF; gives an empty string when the dialog is cancelled.
QString ChooseSavePath(QWidget* parent, const QString& folder)
{
    struct Format {
        QString filter;
        QString suffix;
    };
    const Format formats[] = {
        {QStringLiteral("PNG image (*.png)"), QStringLiteral("png")},
        {QStringLiteral("SVG image (*.svg)"), QStringLiteral("svg")},
        {QStringLiteral("PDF document (*.pdf)"), QStringLiteral("pdf")},
    };
    QStringList filters;
    for (const Format& format : formats)
        filters << format.filter;
    // The dialog writes the picked filter here. Only a name with neither a known extension nor any
    // dot gets that filter's suffix; one like "run.v2" stays as typed.
    QString chosenFilter;
    QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save Chart As"), folder,
                                                filters.join(QStringLiteral(";;")), &chosenFilter);
    // A name typed without an extension takes the one of the chosen format.
    if (!path.isEmpty() && ChartFormatOf(path) == ChartFormat::Unknown)
        for (const Format& format : formats)
            if (format.filter == chosenFilter && !path.contains(QLatin1Char('.'), Qt::CaseInsensitive))
                path += QLatin1Char('.') + format.suffix;
    return path;
}

// TimeLabelsFitting turns the plot width into a label count. The map is keyed by axis key, so two
// labels at one key keep the later one.
QMap<double, QString> TimeLabels(const ChartAxis& axis, const RowSpan& span, int plotWidth)
{
    QMap<double, QString> ticks;
    for (const TimeTick& tick : TimeTicks(axis, span, TimeLabelsFitting(plotWidth)))
        ticks.insert(tick.key, QString::fromStdString(tick.label));
    return ticks;
}

}  // namespace

ChartExplorer::ChartExplorer(HistoryChart& chart, const TelemetryState& state, QObject* parent)
    : QObject(parent), chart_(chart), state_(state)
{
    // Tracking makes moves without a button reach eventFilter, which keeps the readout current.
    chart_.setMouseTracking(true);
    chart_.setFocusPolicy(Qt::StrongFocus);  // Home needs the focus

    // As a child of the chart the label goes with it. Being transparent to the mouse, a pointer
    // over it still drives the chart.
    readout_ = new QLabel(&chart_);
    readout_->setObjectName(QStringLiteral("chartReadout"));
    readout_->setFont(WindowFont());
    readout_->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(255, 255, 255, 230); border: 1px solid rgb(160, 160, 160); padding: 0px 3px; }"));
    readout_->setAttribute(Qt::WA_TransparentForMouseEvents);
    readout_->hide();

    // The marker has a paint buffer of its own: moving it redraws one line,
    // not a million rows.
    chart_.addLayer(QStringLiteral("marker"), chart_.layer(QStringLiteral("main")), QCustomPlot::limAbove);
    markerLayer_ = chart_.layer(QStringLiteral("marker"));
    markerLayer_->setMode(QCPLayer::lmBuffered);
    // A straight line through (key, 0) and (key, 1) stands upright at the shown record's key.
    marker_ = new QCPItemStraightLine(&chart_);
    marker_->setLayer(markerLayer_);
    marker_->setPen(QPen(kMarkerColour, 1));
    marker_->setSelectable(false);
    marker_->setVisible(false);

    connect(&chart_, &HistoryChart::plotted, this, &ChartExplorer::onPlotted);
    chart_.installEventFilter(this);
    // After the explorer: its view is in place when they fit the value axes.
    series_ = new ChartSeries(chart_, state_, this);
    statistics_ = new StatisticsOverlay(chart_, *series_, state_, this);
}

ChartExplorer::~ChartExplorer() = default;

RowSpan ChartExplorer::view() const { return {chart_.xAxis->range().lower, chart_.xAxis->range().upper}; }

const ChartAxis& ChartExplorer::axis() const { return chart_.axis(); }

// field and bars describe the new plot; rows is its row count. chart_.continuedFrom() is above 0
// when the plot continues a live store from that many rows: a view over 100 rows that grows to 120
// reports 100, which equals rows_, so the view is kept.
void ChartExplorer::onPlotted(int field, int rows, bool bars)
{
    const ChartAxis& axis = chart_.axis();
    const int grownFrom = chart_.continuedFrom();
    const int placesBefore = places_;
    // Another field or chart type over the same rows keeps the rows in view,
    // and so do new rows of a live store; a different store or axis starts
    // from all of them.
    const bool sameAxis = axis.isTime() == timeAxis_;
    // A view showing everything is never kept as a span; it simply becomes all of the new axis.
    const bool keepView = !showsAll_ && sameAxis && rows > 0 && (rows == rows_ || (grownFrom > 0 && grownFrom == rows_));
    RowSpan kept = span_;
    // Cached extremes are extended only by the places added to the same field, relying on the
    // earlier places staying where they were. Otherwise they are dropped and extremes() rebuilds
    // them on demand.
    if (grownFrom > 0 && field == field_ && extremes_) {
        for (int place = placesBefore + 1; place <= axis.places(); ++place)
            extremes_->append(state_.record(axis.rowAt(place)).Values[static_cast<std::size_t>(field)]);
    } else {
        extremes_.reset();
    }
    bool moved = false;
    if (keepView && grownFrom > 0) {
        // A view that ends at the newest record follows the new ones, as a
        // "last N" view does; one elsewhere stays, and its picture with it.
        if (axis.placesWithin(kept).last >= placesBefore) {
            kept = ShiftedWithin(kept, axis.all().upper - kept.upper, axis.all());
            moved = true;
        }
    }
    field_ = field;
    rows_ = rows;
    places_ = axis.places();
    timeAxis_ = axis.isTime();
    bars_ = bars;
    // A bar chart drawn with its line series is the case where zooming in may bring the bars back.
    impulses_ = bars && chart_.lineSeries()->visible();
    // Kept so that restorePlottedView() gives back exactly the plot as drawn.
    plottedTicks_ = chart_.rowTicks();
    plottedValues_ = chart_.yAxis->range();
    // applyView clears this again if the kept span is less than all.
    showsAll_ = true;
    if (keepView) {
        applyView(kept, false);
        // Only when live growth neither reset the view nor moved it.
        if (grownFrom > 0 && !moved)
            chart_.keepPicture();
    }
    // The readout survives only live growth; any other replot hides it.
    if (!(keepView && grownFrom > 0)) {
        readoutRow_ = 0;
        readout_->hide();
    }
    placeMarker(false);
}

void ChartExplorer::applyView(const RowSpan& span, bool redraw)
{
    // The full span restores the plotted ranges and labels instead of working them out again.
    if (span == axis().all()) {
        restorePlottedView();
    } else {
        showsAll_ = false;
        span_ = span;
        chart_.xAxis->setRange(span.lower, span.upper);
        const RowsInView places = axis().placesWithin(span);
        labelView(span, places);
        // With no place in view, the value range is left as it was.
        if (places.count() > 0) {
            const RowExtremes::Extremes values = extremes().over(places.first, places.last);
            chart_.yAxis->setRange(ValueRange(values.low, values.high, bars_));
        }
        if (impulses_)
            showBarsWithin(places);
    }
    if (redraw)
        chart_.replot();
}

// Row-axis labels carry each labelled row's receive time; rows past RecordCount get an empty
// label.
void ChartExplorer::labelView(const RowSpan& span, const RowsInView& places)
{
    QMap<double, QString> ticks;
    if (axis().isTime()) {
        ticks = TimeLabels(axis(), span, chart_.axisRect()->width());
    } else {
        for (int row : LabelledRows(places))
            ticks.insert(row, row <= state_.RecordCount ? RowLabel(state_.record(row).RxTime) : QString());
    }
    // Only a text ticker takes set labels; any other ticker is left alone.
    if (auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(chart_.xAxis->ticker()))
        ticker->setTicks(ticks);
}

void ChartExplorer::restorePlottedView()
{
    showsAll_ = true;
    chart_.xAxis->setRange(axis().all().lower, axis().all().upper);
    if (axis().isTime()) {
        labelView(axis().all(), axis().placesWithin(axis().all()));
    } else if (auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(chart_.xAxis->ticker())) {
        ticker->setTicks(plottedTicks_);
    }
    chart_.yAxis->setRange(plottedValues_);
    // The full view always goes back to the line series for these charts.
    if (impulses_) {
        chart_.barSeries()->data()->clear();
        chart_.barSeries()->setVisible(false);
        chart_.lineSeries()->setVisible(true);
    }
}

void ChartExplorer::showBarsWithin(const RowsInView& places)
{
    // Zoomed in far enough, bars that were lines from zero get their width
    // back; only the rows in view, and one beside each end, become bars.
    QCPBars* bars = chart_.barSeries();
    // Bars take over once there are no more places in view than pixels across: 300 places on a 400
    // px plot are drawn as bars.
    const bool asBars = places.count() <= chart_.axisRect()->width();
    if (asBars) {
        QVector<QCPBarsData> data;
        // Clamped to places 1..places_; the neighbours keep bars cut by the plot's edges visible.
        const int first = std::max(1, places.first - 1);
        const int last = std::min(places_, places.last + 1);
        data.reserve(std::max(0, last - first + 1));
        for (int place = first; place <= last; ++place)
            data.append(QCPBarsData(axis().keyAt(place), placeValue(place)));
        // true tells the container the keys are already ascending, which holds because they come
        // in place order.
        bars->data()->set(data, true);
    } else {
        bars->data()->clear();
    }
    bars->setVisible(asBars);
    chart_.lineSeries()->setVisible(!asBars);
}

// Built on first use from every place's value and kept until onPlotted drops it.
const RowExtremes& ChartExplorer::extremes()
{
    if (!extremes_) {
        std::vector<double> values(static_cast<std::size_t>(places_));
        for (int place = 1; place <= places_; ++place)
            values[static_cast<std::size_t>(place - 1)] = placeValue(place);
        extremes_ = std::make_unique<RowExtremes>(std::move(values));
    }
    return *extremes_;
}

// An out-of-range row or field gives 0.0.
double ChartExplorer::rowValue(int row, int field) const
{
    // The store keeps a record's values while the chart shows them; only a
    // load that has begun since may have taken the entry.
    if (row < 1 || static_cast<std::size_t>(row) > state_.Records.size() || field < 0 || field >= kValueSlots)
        return 0.0;
    return state_.record(row).Values[static_cast<std::size_t>(field)];
}

// The value is written in the user's locale, followed by its unit if it has one. For beacon fields
// with limits set, a crossed limit is added after it.
QString ChartExplorer::readoutValue(int row, int field) const
{
    const double value = rowValue(row, field);
    QString text = LocaleNumberText(value, QLocale());
    const QString unit = field >= 0 && field < kValueSlots
                             ? Latin1(state_.FieldTable[static_cast<std::size_t>(field)].unit)
                             : QString();
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    if (limits_ && field >= 0 && field < kBeaconFields)
        if (const auto crossing = CrossedLimit((*limits_)[static_cast<std::size_t>(field)], value))
            text += QStringLiteral(", ") + LimitText(*crossing, unit, QLocale());
    return text;
}

// The record whose key is nearest the pixel's x among the places in view; none outside the plot
// rectangle or with nothing in view.
std::optional<int> ChartExplorer::rowAt(const QPoint& pixel) const
{
    if (rows_ == 0 || !chart_.axisRect()->rect().contains(pixel))
        return std::nullopt;
    const RowsInView places = axis().placesWithin(view());
    if (places.count() == 0)
        return std::nullopt;
    return axis().rowAt(axis().nearestPlace(chart_.xAxis->pixelToCoord(pixel.x()), places));
}

void ChartExplorer::updateReadout(const QPoint& pixel)
{
    const std::optional<int> row = rowAt(pixel);
    if (!row) {
        hideReadout();
        return;
    }
    // Same record still shown: only move the label, without rebuilding its text.
    if (*row == readoutRow_ && readout_->isVisible()) {
        placeReadout(pixel);
        return;
    }
    readoutRow_ = *row;
    QString text = QStringLiteral("#") + QString::number(*row);
    if (*row <= state_.RecordCount)
        text += QStringLiteral("  ") + Latin1(state_.record(*row).RxTime);
    const std::vector<int> fields = series_->fields();
    // One field fits on the header line; several take a line each.
    if (fields.size() == 1) {
        text += QStringLiteral("  ") + readoutValue(*row, field_);
    } else {
        // A line for each field shown, named as in the legend.
        for (const int field : fields)
            text += QLatin1Char('\n') + Latin1(state_.FieldTable[static_cast<std::size_t>(field)].caption) +
                    QStringLiteral("  ") + readoutValue(*row, field);
    }
    // Counts the records with no receive time, which have no place on the time axis.
    if (axis().isTime() && axis().unplaced() > 0)
        text += axis().unplaced() == 1 ? QStringLiteral("\n1 record without receive time left out")
                                       : QStringLiteral("\n%1 records without receive time left out").arg(axis().unplaced());
    readout_->setText(text);
    readout_->adjustSize();
    placeReadout(pixel);
    readout_->show();
}

// In the upper corner away from the pointer, so that it never covers the
// row the pointer is on.
void ChartExplorer::placeReadout(const QPoint& pixel)
{
    const QRect plot = chart_.axisRect()->rect();
    // The readout's left x when flush right. On a plot from 0 to 599 with a 120 px readout, right
    // = 599 − 120 − 3 + 1 = 477, and a pointer past x = 474 sends it to x = 3.
    const int right = plot.right() - readout_->width() - kReadoutInset + 1;
    const int left = plot.left() + kReadoutInset;
    readout_->move(pixel.x() > right - kReadoutInset ? left : right, plot.top() + kReadoutInset);
}

void ChartExplorer::hideReadout()
{
    readout_->hide();
    readoutRow_ = 0;
}

// An unchanged record costs nothing; otherwise only the marker layer is redrawn.
void ChartExplorer::setShownRecord(int record)
{
    if (record == shownRecord_)
        return;
    shownRecord_ = record;
    placeMarker(true);
}

void ChartExplorer::placeMarker(bool redraw)
{
    // A record past the plotted rows, or one without a place, hides the marker.
    const std::optional<int> place = shownRecord_ <= rows_ ? axis().placeOf(shownRecord_) : std::nullopt;
    const bool shown = place.has_value();
    if (shown) {
        marker_->point1->setCoords(axis().keyAt(*place), 0.0);
        marker_->point2->setCoords(axis().keyAt(*place), 1.0);
    }
    // Hiding a marker that is already hidden needs no redraw.
    const bool changed = shown || marker_->visible();
    marker_->setVisible(shown);
    if (redraw && changed)
        markerLayer_->replot();
}

// Keeps anchorRow, a key, under the same pixel; a factor below 1 zooms in.
void ChartExplorer::zoom(double anchorRow, double factor)
{
    if (rows_ == 0)
        return;
    const RowSpan span = ZoomedWithin(view(), anchorRow, factor, axis().all(), axis().fewestInView());
    // At either limit, fewestInView() or the whole axis, the span is unchanged and nothing is
    // redrawn.
    if (span == view())
        return;
    const double anchorPixel = chart_.xAxis->coordToPixel(anchorRow);
    applyView(span, false);
    if (!showsAll_) {
        // Value labels of another width move the plot's left edge; the row
        // under the pointer keeps its pixel all the same.
        for (auto phase : {QCPLayoutElement::upPreparation, QCPLayoutElement::upMargins, QCPLayoutElement::upLayout})
            chart_.plotLayout()->update(phase);
        const double drift = chart_.xAxis->coordToPixel(anchorRow) - anchorPixel;
        // The pixel drift becomes keys: 12 px on a 400 px plot showing 600 keys shifts the span by
        // 18.
        if (std::abs(drift) >= 0.5)
            applyView(ShiftedWithin(span, drift * span.size() / std::max(1, chart_.axisRect()->width()), axis().all()),
                      false);
    }
    chart_.replot();
}

void ChartExplorer::pan(double rows)
{
    // A view showing everything has nowhere to pan.
    if (showsAll_)
        return;
    applyView(ShiftedWithin(view(), rows, axis().all()), true);
}

void ChartExplorer::showAllRows()
{
    if (showsAll_)
        return;
    applyView(axis().all(), true);
}

// With a 0..100 view the margin is 10; key 97 lies past 95, so the view shifts by 107 − 100 = 7 to
// 7..107, clamped to the axis. The record then stands a full margin inside the edge.
void ChartExplorer::keepInView(int record)
{
    hideReadout();
    const std::optional<int> place = record <= rows_ ? axis().placeOf(record) : std::nullopt;
    if (showsAll_ || !place)
        return;
    // Scrolled as far as needed, and a little more, so that the next key
    // press does not reach the edge at once.
    const RowSpan span = view();
    const double key = axis().keyAt(*place);
    const double margin = span.size() / 10.0;
    if (key < span.lower + margin / 2)
        applyView(ShiftedWithin(span, key - margin - span.lower, axis().all()), true);
    else if (key > span.upper - margin / 2)
        applyView(ShiftedWithin(span, key + margin - span.upper, axis().all()), true);
}

// Built on first use; the Time Axis check state waits in timeAxisChecked_ until then.
QMenu* ChartExplorer::contextMenu()
{
    if (!menu_) {
        menu_ = new QMenu(&chart_);
        menu_->setObjectName(QStringLiteral("chartMenu"));
        QAction* save = menu_->addAction(QStringLiteral("&Save Chart As..."), this, &ChartExplorer::saveChartAs);
        save->setObjectName(QStringLiteral("SaveChartAs"));
        QAction* copy = menu_->addAction(QStringLiteral("&Copy Values"), this, &ChartExplorer::copyValues);
        copy->setObjectName(QStringLiteral("CopyValues"));
        menu_->addSeparator();
        timeAxisAction_ = menu_->addAction(QStringLiteral("&Time Axis"));
        timeAxisAction_->setObjectName(QStringLiteral("TimeAxis"));
        timeAxisAction_->setCheckable(true);
        timeAxisAction_->setChecked(timeAxisChecked_);
        connect(timeAxisAction_, &QAction::triggered, this, &ChartExplorer::timeAxisChosen);
        menu_->addAction(statistics_->action());
    }
    return menu_;
}

void ChartExplorer::setTimeAxisChecked(bool on)
{
    timeAxisChecked_ = on;
    if (timeAxisAction_)
        timeAxisAction_->setChecked(on);
}

void ChartExplorer::saveChartAs()
{
    const QString folder = saveFolder();
    // A set chooseSavePath_ takes the place of the file dialog.
    const QString path = chooseSavePath_ ? chooseSavePath_(&chart_, folder) : ChooseSavePath(&chart_, folder);
    if (path.isEmpty())
        return;
    // The folder is remembered even when the save then fails.
    lastSaveFolder_ = QFileInfo(path).absolutePath();
    // The saved chart shows the data; where the panel stands is no part of it.
    const bool markerShown = marker_->visible();
    marker_->setVisible(false);
    const QString status = SaveChart(chart_, path, exportTitle());
    marker_->setVisible(markerShown);
    report(status);
}

// Where the last chart was saved, else beside the log shown, else the image
// folder: a chart is mostly kept with its data.
QString ChartExplorer::saveFolder() const
{
    if (!lastSaveFolder_.isEmpty())
        return lastSaveFolder_;
    if (!state_.InputPath.empty())
        return QFileInfo(NativePath(state_.InputPath)).absolutePath();
    return NativePath(state_.ImagePath);
}

QString ChartExplorer::exportTitle() const
{
    QStringList names;
    for (const int field : series_->fields())
        names << series_->nameOf(field);
    // On the time axis the records in view run from the earliest to the latest shown.
    const std::vector<int> shown = rowsInView();
    // On the time axis, places are in time order, so the rows named run from the smallest to the
    // largest row in view.
    RowsInView rows = RowsWithin(view(), rows_);
    if (axis().isTime())
        rows = shown.empty() ? RowsInView{1, 0}
                             : RowsInView{*std::min_element(shown.begin(), shown.end()),
                                          *std::max_element(shown.begin(), shown.end())};
    return ChartExportTitle(names, state_.InputPath.empty() ? QString() : NativePath(state_.InputPath), rows,
                            ReceiveTimesOf(state_, rows.first, rows.last));
}

// Row axis: consecutive rows in view. Time axis: rows in time order, leaving out those without a
// receive time.
std::vector<int> ChartExplorer::rowsInView() const
{
    std::vector<int> rows;
    if (!axis().isTime()) {
        const RowsInView view = RowsWithin(this->view(), rows_);
        for (int row = view.first; row <= view.last; ++row)
            rows.push_back(row);
        return rows;
    }
    const RowsInView places = axis().placesWithin(view());
    rows.reserve(static_cast<std::size_t>(std::max(places.count(), 0)));
    for (int place = places.first; place <= places.last; ++place)
        rows.push_back(axis().rowAt(place));
    return rows;
}

void ChartExplorer::copyValues()
{
    QStringList names;
    for (const int field : series_->fields())
        names << series_->nameOf(field);
    // The shown fields' values for the rows in view, written in the user's locale.
    QGuiApplication::clipboard()->setText(ValuesTextOfRows(state_, series_->fields(), names, rowsInView(), QLocale()));
}

void ChartExplorer::report(const QString& text)
{
    if (status_)
        status_(text);
}

// Returning true keeps an event from the chart itself; events for other objects pass untouched.
bool ChartExplorer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &chart_)
        return false;
    switch (event->type()) {
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        if (delta == 0)
            return false;
        // Away from the user (a positive delta) zooms in.
        const QPoint pixel = wheel->position().toPoint();
        // 0.8^(delta / 120): 120 gives 0.8, −120 gives 1.25 and 240 gives 0.64; finer wheels send
        // smaller deltas and zoom in smaller steps.
        zoom(chart_.xAxis->pixelToCoord(pixel.x()), std::pow(kZoomPerNotch, static_cast<double>(delta) / kWheelNotch));
        updateReadout(pixel);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        pressed_ = true;
        dragging_ = false;
        // The press only records where it was; move and release decide between click and drag.
        pressPixel_ = mouse->position().toPoint();
        pressSpan_ = view();
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint pixel = mouse->position().toPoint();
        if (pressed_ && (mouse->buttons() & Qt::LeftButton)) {
            // Movement within the platform's drag distance still counts as a click.
            if (!dragging_ && (pixel - pressPixel_).manhattanLength() >= QApplication::startDragDistance())
                dragging_ = true;
            if (dragging_ && !showsAll_) {
                const double keysPerPixel = pressSpan_.size() / std::max(1, chart_.axisRect()->width());
                // Measured from the span at the press, not step by step, so small moves add no
                // error. Dragging right moves the view to earlier keys.
                applyView(ShiftedWithin(pressSpan_, (pressPixel_.x() - pixel.x()) * keysPerPixel, axis().all()), true);
            }
        }
        updateReadout(pixel);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Only a press that never became a drag clicks, on the record under the pressed pixel.
        const bool clicked = pressed_ && !dragging_;
        pressed_ = dragging_ = false;
        if (clicked)
            if (const std::optional<int> row = rowAt(pressPixel_))
                emit recordClicked(*row);
        return true;
    }
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        showAllRows();
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Home with no modifier other than the keypad flag.
        if (key->key() == Qt::Key_Home && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            showAllRows();
            return true;
        }
        return false;
    }
    case QEvent::Leave:
        // Returning false lets the chart see the leave too.
        hideReadout();
        return false;
    case QEvent::Resize:
        // Time labels are spaced by their room in pixels: a wider chart gets more.
        if (axis().isTime()) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            // The plot's width is still the old one here, so the widget's change in width is added
            // to it.
            const int plotWidth = chart_.axisRect()->width() + resize->size().width() - resize->oldSize().width();
            if (auto ticker = qSharedPointerDynamicCast<QCPAxisTickerText>(chart_.xAxis->ticker()))
                ticker->setTicks(TimeLabels(axis(), view(), plotWidth));
        }
        return false;
    case QEvent::ContextMenu:
        // The menu opens at the event's global position.
        contextMenu()->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return false;
    }
}

}  // namespace norvane
