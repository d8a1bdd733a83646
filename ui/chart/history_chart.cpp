#include "history_chart.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QLocale>
#include <utility>

#include "ui/chart/time_break_marks.h"
#include "ui/panel_text.h"
#include "ui/window_style.h"

namespace norvane {

namespace {

const QColor kSeriesColour(31, 84, 160);

// The check box that chooses bars or a line sits over the chart's lower right
// corner; this much room on the right keeps the last row label clear of it.
constexpr int kRightMargin = 34;

// Labels stand upright, so each needs the height of its digits in room along
// the axis. The most labels the chart shows is 59 (59 rows, all labelled) on
// little less than 600 pixels, 10 pixels a label: this size keeps them apart.
constexpr int kRowLabelPixelSize = 10;

// Round ticks from the standard ticker, written as the field panel writes
// numbers (the user's separator, never an exponent); the number text's
// rounding to 15 digits also hides the binary noise of tick steps like 0.1.
class ValueTicker : public QCPAxisTicker {
protected:
    QString getTickLabel(double tick, const QLocale& /*locale*/, QChar /*formatChar*/, int /*precision*/) override
    {
        return LocaleNumberText(tick, userLocale_);
    }

private:
    QLocale userLocale_;
};

}  // namespace

QCPRange ValueRange(double low, double high, bool bars)
{
    if (bars) {
        low = std::min(low, 0.0);
        high = std::max(high, 0.0);
    }
    if (!(high - low > std::max(std::abs(low), std::abs(high)) * 1e-12)) {
        // One value throughout (all zero, for bars): centre it.
        if (bars)
            return QCPRange(0.0, 1.0);
        const double half = low == 0.0 ? 1.0 : std::abs(low) * 0.1;
        return QCPRange(low - half, high + half);
    }
    const double pad = (high - low) * 0.05;
    return QCPRange(bars && low == 0.0 ? 0.0 : low - pad, bars && high == 0.0 ? 0.0 : high + pad);
}

int TimeLabelsFitting(int plotWidth) { return std::max(2, plotWidth / kTimeLabelPixels); }

int RowsPerLabel(int rows)
{
    if (rows <= kRowsAllLabelled)
        return 1;
    // An exact half goes to the even neighbour: 100 rows give 2, 180 give 4.
    const int quotient = rows / kRowsAllLabelled;
    const int twiceRemainder = 2 * (rows % kRowsAllLabelled);
    if (twiceRemainder > kRowsAllLabelled || (twiceRemainder == kRowsAllLabelled && quotient % 2 == 1))
        return quotient + 1;
    return quotient;
}

QString RowLabel(std::string_view rxTime)
{
    constexpr std::size_t kFirst = 11;  // character 12, counted from 1
    constexpr std::size_t kLength = 8;
    if (rxTime.size() <= kFirst)
        return QString();
    return QString::fromLatin1(rxTime.data() + kFirst,
                               static_cast<qsizetype>(std::min(kLength, rxTime.size() - kFirst)));
}

HistoryChart::HistoryChart(QWidget* parent)
    : QCustomPlot(parent), rowTicker_(QSharedPointer<QCPAxisTickerText>::create())
{
    setObjectName(QStringLiteral("MSChart1"));
    setToolTip(QStringLiteral("graphical value"));
    setBackground(kWindowBackground);
    axisRect()->setBackground(Qt::white);
    legend->setVisible(false);
    axisRect()->setAutoMargins(QCP::msLeft | QCP::msTop | QCP::msBottom);
    axisRect()->setMargins(QMargins(0, 0, kRightMargin, 0));

    xAxis->setTicker(rowTicker_);
    xAxis->grid()->setVisible(false);
    // Up to 59 labels of eight characters cannot sit side by side in the
    // chart's width; standing upright they never overlap.
    xAxis->setTickLabelRotation(-90);
    QFont rowFont = WindowFont();
    rowFont.setPixelSize(kRowLabelPixelSize);
    xAxis->setTickLabelFont(rowFont);
    yAxis->setTickLabelFont(WindowFont());
    xAxis->setRange(0.5, 1.5);
    yAxis->setTicker(QSharedPointer<ValueTicker>::create());
    yAxis->setRange(0.0, 1.0);

    bars_ = new QCPBars(xAxis, yAxis);
    bars_->setWidth(0.8);
    // The outline keeps a bar visible when it is narrower than a pixel.
    bars_->setPen(QPen(kSeriesColour, 1));
    bars_->setBrush(kSeriesColour);
    bars_->setAntialiased(false);
    bars_->setVisible(false);

    graph_ = addGraph(xAxis, yAxis);
    graph_->setPen(QPen(kSeriesColour, 1));
    graph_->setAdaptiveSampling(true);
    graph_->setVisible(false);

    breakMarks_ = new TimeBreakMarks(this, axis_);
}

bool HistoryChart::storeContinues(const TelemetryState& state, int rows) const
{
    if (&state != store_ || storeRows_ < 0 || rows < storeRows_)
        return false;
    return storeRows_ == 0 || state.record(storeRows_).RxTime == lastRowStamp_;
}

void HistoryChart::PlotFieldHistory(const TelemetryState& state, int field, bool bars)
{
    // The row count is RecordCount in full; only records that are really
    // stored can be read.
    std::int64_t rowCount = std::clamp<std::int64_t>(state.RecordCount, 0, static_cast<std::int64_t>(state.Records.size()));
    if (field < 0 || field >= kValueSlots)
        rowCount = 0;
    const int rows = static_cast<int>(rowCount);

    // The axis is made once per store: reading a million receive times is
    // worth doing once, not at every field chosen.
    const int rowsBefore = storeRows_;
    const bool continues = storeContinues(state, rows) && axis_.isTime() == timeAxis_;
    const bool extended = continues && axis_.extend(state, rows);
    if (!extended)
        axis_ = timeAxis_ ? ChartAxis::Times(state, rows) : ChartAxis::Rows(rows);
    const int places = axis_.places();

    // Bars thinner than a pixel column are drawn as vertical lines from zero:
    // they look the same, and the graph thins dense data to what the pixels
    // can show.
    const int columns = axisRect()->width() > 0 ? axisRect()->width() : width();
    const bool barsAsBars = bars && places <= columns;

    // A live store that grew: only its new rows are added to the line, unless
    // its axis was made anew (then every key may have moved).
    continuedFrom_ = continues && rowsBefore > 0 && rows > rowsBefore ? rowsBefore : 0;
    const bool addOnly = extended && continuedFrom_ > 0 && field == plottedField_ && bars == plottedBars_ &&
                         !barsAsBars && !barsAsBars_;
    const int firstPlace = addOnly ? static_cast<int>(graph_->data()->size()) + 1 : 1;

    if (!addOnly) {
        // The graph shares the point buffer; letting go of it first lets the
        // buffer be rewritten in place, without a fresh allocation at every call.
        graph_->data()->set(QVector<QCPGraphData>(), true);
        bars_->data()->clear();
    }
    // Added rows go through a buffer of their own: the line's data, no longer
    // shared with the point buffer, then grows in place.
    QVector<QCPGraphData> added;
    if (addOnly)
        points_ = QVector<QCPGraphData>();
    QVector<QCPGraphData>& points = addOnly ? added : points_;
    points.resize(places - firstPlace + 1);
    QCPGraphData* point = points.data();

    double low = addOnly ? low_ : 0.0;
    double high = addOnly ? high_ : 0.0;
    const auto take = [&](int place, double key, double value) {
        point->key = key;
        point->value = value;
        ++point;
        if (place == 1 || value < low)
            low = value;
        if (place == 1 || value > high)
            high = value;
    };
    if (!axis_.isTime() && firstPlace == 1) {
        auto record = state.Records.cbegin();
        for (int i = 0; i < rows; ++i, ++record)
            take(i + 1, i + 1, record->Values[static_cast<std::size_t>(field)]);
    } else {
        for (int place = firstPlace; place <= places; ++place)
            take(place, axis_.keyAt(place),
                 state.record(axis_.rowAt(place)).Values[static_cast<std::size_t>(field)]);
    }

    if (addOnly) {
        graph_->data()->add(points, true);
    } else if (barsAsBars) {
        QVector<QCPBarsData> barData(places);
        for (int i = 0; i < places; ++i)
            barData[i] = QCPBarsData(points.at(i).key, points.at(i).value);
        bars_->data()->set(barData, true);
    } else {
        graph_->data()->set(points, true);
        graph_->setLineStyle(bars ? QCPGraph::lsImpulse : QCPGraph::lsLine);
        // Whole pixel columns, as bars fill them; smoothed vertical lines
        // would fade where only some of a column's rows reach.
        graph_->setAntialiased(!bars);
    }
    // A bar is most of the spacing of its records.
    bars_->setWidth(axis_.isTime() ? 0.8 * axis_.fewestInView() / kFewestRowsInView : 0.8);
    bars_->setVisible(barsAsBars);
    graph_->setVisible(!barsAsBars);

    labelRows(state);
    xAxis->setRange(axis_.all().lower, axis_.all().upper);
    yAxis->setRange(places > 0 ? ValueRange(low, high, bars) : QCPRange(0.0, 1.0));

    store_ = &state;
    storeRows_ = rows;
    lastRowStamp_ = rows > 0 ? state.record(rows).RxTime.str() : std::string();
    plottedField_ = field;
    plottedBars_ = bars;
    barsAsBars_ = barsAsBars;
    low_ = low;
    high_ = high;
    emit plotted(field, rows, bars);
    if (!std::exchange(keepPicture_, false))
        replot();
}

void HistoryChart::labelRows(const TelemetryState& state)
{
    QVector<double> tickRows;
    QVector<QString> labels;
    if (axis_.isTime()) {
        xAxis->setTickLabelRotation(0);
        for (TimeTick& tick : TimeTicks(axis_, axis_.all(), TimeLabelsFitting(axisRect()->width()))) {
            tickRows.append(tick.key);
            labels.append(QString::fromStdString(tick.label));
        }
        rowTicker_->setTicks(tickRows, labels);
        return;
    }
    xAxis->setTickLabelRotation(-90);
    const int rows = axis_.rows();
    const int every = RowsPerLabel(rows);
    tickRows.reserve(rows / every + 1);
    labels.reserve(rows / every + 1);
    for (int row = 1; row <= rows; row += every) {
        tickRows.append(row);
        labels.append(RowLabel(state.record(row).RxTime));
    }
    rowTicker_->setTicks(tickRows, labels);
}

}  // namespace norvane
