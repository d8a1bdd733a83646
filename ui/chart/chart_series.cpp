#include "chart_series.h"

#include <algorithm>
#include <span>

#include "ui/chart/chart_axis.h"
#include "ui/chart/chart_legend.h"
#include "ui/chart/history_chart.h"
#include "ui/panel_text.h"

namespace norvane {

namespace {

// Told apart from the chosen field's blue, from one another and from the
// orange record marker, also by most eyes that mix red and green.
const QColor kAddedColours[ChartSeries::kMostSeries - 1] = {
    QColor(0, 150, 110),
    QColor(200, 30, 110),
    QColor(120, 90, 20),
};

const QString kAddedLayer = QStringLiteral("addedSeries");

QString Latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

ChartSeries::ChartSeries(HistoryChart& chart, const TelemetryState& state, QObject* parent)
    : QObject(parent), chart_(chart), state_(state)
{
    connect(&chart_, &HistoryChart::plotted, this, &ChartSeries::onPlotted);
    connect(&chart_, &QCustomPlot::beforeReplot, this, &ChartSeries::fitValueAxes);
}

ChartSeries::~ChartSeries() = default;

int ChartSeries::chosenField() const { return plottedField_ >= 0 ? plottedField_ : state_.SelectedField; }

std::vector<int> ChartSeries::fields() const
{
    std::vector<int> all{chosenField()};
    for (const Added& series : added_)
        all.push_back(series.field);
    return all;
}

QString ChartSeries::unitOf(int field) const
{
    return field >= 0 && field < kValueSlots ? Latin1(state_.FieldTable[static_cast<std::size_t>(field)].unit) : QString();
}

QString ChartSeries::nameOf(int field) const
{
    if (field < 0 || field >= kValueSlots)
        return QString();
    return ChartTitle(Latin1(state_.FieldTable[static_cast<std::size_t>(field)].caption), unitOf(field));
}

QColor ChartSeries::colourOf(int field) const
{
    for (const Added& series : added_)
        if (series.field == field)
            return series.colour;
    return chart_.lineSeries()->pen().color();
}

bool ChartSeries::onRightAxis(int field) const { return unitOf(field) != unitOf(chosenField()); }

ChartSeries::Toggle ChartSeries::toggle(int field)
{
    if (field == chosenField())
        return Toggle::First;
    const auto found = std::find_if(added_.begin(), added_.end(), [field](const Added& s) { return s.field == field; });
    if (found != added_.end()) {
        chart_.removeGraph(found->graph);
        added_.erase(found);
        return Toggle::Removed;
    }
    if (count() >= kMostSeries)
        return Toggle::Full;
    const QString unit = unitOf(field);
    if (unit != unitOf(chosenField()))
        for (const Added& series : added_)
            if (onRightAxis(series.field) && unitOf(series.field) != unit)
                return Toggle::ThirdUnit;
    // The colour no other added field wears.
    QColor colour = kAddedColours[0];
    for (const QColor& candidate : kAddedColours)
        if (std::none_of(added_.begin(), added_.end(), [&](const Added& s) { return s.colour == candidate; })) {
            colour = candidate;
            break;
        }
    QCPGraph* graph = chart_.addGraph(chart_.xAxis, unit == unitOf(chosenField()) ? chart_.yAxis : chart_.yAxis2);
    // A layer of their own above the chosen field's: lines over the bars.
    if (!chart_.layer(kAddedLayer))
        chart_.addLayer(kAddedLayer, chart_.layer(QStringLiteral("main")), QCustomPlot::limAbove);
    graph->setLayer(kAddedLayer);
    graph->setPen(QPen(colour, 1));
    graph->setAdaptiveSampling(true);
    added_.push_back({field, colour, graph, {}});
    return Toggle::Added;
}

void ChartSeries::keepOnlyChosen()
{
    if (added_.empty())
        return;
    for (const Added& series : added_)
        chart_.removeGraph(series.graph);
    added_.clear();
}

QString ChartSeries::refusal(Toggle outcome, int field) const
{
    switch (outcome) {
    case Toggle::Full:
        return QStringLiteral("The chart shows at most four fields");
    case Toggle::ThirdUnit:
        return QStringLiteral("%1 not added: the chart has two units already").arg(nameOf(field));
    case Toggle::First:
        return QStringLiteral("%1 heads the chart; a plain click on another field replaces it").arg(nameOf(field));
    default:
        return QString();
    }
}

void ChartSeries::readColumns()
{
    const std::vector<int> wanted = fields();
    if (wanted == columnFields_ && !columns_.empty() && columns_.front().size() == static_cast<std::size_t>(places_))
        return;
    columnFields_ = wanted;
    columns_.assign(wanted.size(), std::vector<double>(static_cast<std::size_t>(places_)));
    const bool known = std::all_of(wanted.begin(), wanted.end(), [](int f) { return f >= 0 && f < kValueSlots; });
    if (!known)
        return;
    // One walk through the records fills every column: a record is far wider
    // than the few values taken from it. A store emptied since the plot
    // leaves zeros.
    const ChartAxis& axis = chart_.axis();
    for (int place = 1; place <= places_; ++place) {
        const int row = axis.rowAt(place);
        if (row < 1 || static_cast<std::size_t>(row) > state_.Records.size())
            continue;
        const TelemetryRecord& record = state_.record(row);
        for (std::size_t c = 0; c < wanted.size(); ++c)
            columns_[c][static_cast<std::size_t>(place - 1)] = record.Values[static_cast<std::size_t>(wanted[c])];
    }
}

RowsInView ChartSeries::placesInView() const
{
    return chart_.axis().placesWithin({chart_.xAxis->range().lower, chart_.xAxis->range().upper});
}

RowsInView ChartSeries::recordsOf(const RowsInView& places) const
{
    const ChartAxis& axis = chart_.axis();
    if (places.count() <= 0 || !axis.isTime())
        return places;
    RowsInView records{axis.rowAt(places.first), axis.rowAt(places.first)};
    for (int place = places.first; place <= places.last; ++place) {
        records.first = std::min(records.first, axis.rowAt(place));
        records.last = std::max(records.last, axis.rowAt(place));
    }
    return records;
}

const std::vector<double>& ChartSeries::values(int index)
{
    readColumns();
    return columns_.at(static_cast<std::size_t>(index));
}

void ChartSeries::onPlotted(int field, int /*rows*/, bool bars)
{
    plottedField_ = field;
    places_ = chart_.axis().places();
    bars_ = bars;
    columnFields_.clear();
    if (!added_.empty()) {
        for (Added& series : added_) {
            // Letting go of the graph's share first rewrites the buffer in place.
            series.graph->data()->set(QVector<QCPGraphData>(), true);
            series.points.resize(places_);
        }
        // One walk through the records fills every series: a record is far
        // wider than the few values taken from it.
        // Plain pointers: an indexed QVector would check for sharing at every row.
        QCPGraphData* out[kMostSeries - 1] = {};
        std::size_t slot[kMostSeries - 1] = {};
        const std::size_t series = added_.size();
        for (std::size_t s = 0; s < series; ++s) {
            out[s] = added_[s].points.data();
            slot[s] = static_cast<std::size_t>(added_[s].field);
        }
        // Every series stands where the chart put its records: the axis's places.
        const ChartAxis& axis = chart_.axis();
        const int stored = static_cast<int>(state_.Records.size());
        for (int place = 1; place <= places_; ++place) {
            const int row = axis.rowAt(place);
            const double key = axis.keyAt(place);
            const bool kept = row >= 1 && row <= stored;  // else a store emptied since
            const TelemetryRecord* record = kept ? &state_.record(row) : nullptr;
            for (std::size_t s = 0; s < series; ++s)
                out[s][place - 1] = QCPGraphData(key, record ? record->Values[slot[s]] : 0.0);
        }
        for (Added& series : added_)
            series.graph->data()->set(series.points, true);
    }
    const auto right = std::find_if(added_.begin(), added_.end(), [this](const Added& s) { return onRightAxis(s.field); });
    showRightAxis(right != added_.end());
    // The right axis says its unit; the left one is the chosen field's, named
    // by the chart's frame.
    chart_.yAxis2->setLabel(right != added_.end() ? unitOf(right->field) : QString());
    showLegend();
}

void ChartSeries::showLegend()
{
    std::vector<LegendEntry> entries;
    if (!added_.empty()) {
        QCPAbstractPlottable* chosen = bars_ ? static_cast<QCPAbstractPlottable*>(chart_.barSeries()) : chart_.lineSeries();
        entries.emplace_back(chosen, nameOf(chosenField()));
        for (const Added& series : added_)
            entries.emplace_back(series.graph, nameOf(series.field));
    }
    ShowSeriesLegend(chart_, entries);
}

void ChartSeries::showRightAxis(bool shown)
{
    if (shown == rightAxisShown_)
        return;
    rightAxisShown_ = shown;
    QCPAxisRect* plot = chart_.axisRect();
    QCPAxis* right = chart_.yAxis2;
    if (shown) {
        // The right margin kept free for the chart's check box becomes the
        // least room beside the axis's own labels.
        plotAutoMargins_ = plot->autoMargins();
        plotMargins_ = plot->margins();
        plotMinimumMargins_ = plot->minimumMargins();
        plot->setAutoMargins(QCP::msAll);
        plot->setMinimumMargins(plotMinimumMargins_ + QMargins(0, 0, plotMargins_.right(), 0));
        right->setTicker(chart_.yAxis->ticker());
        right->setTickLabelFont(chart_.yAxis->tickLabelFont());
        right->setLabelFont(chart_.yAxis->tickLabelFont());
        right->setVisible(true);
    } else {
        right->setVisible(false);
        plot->setAutoMargins(plotAutoMargins_);
        plot->setMargins(plotMargins_);
        plot->setMinimumMargins(plotMinimumMargins_);
    }
}

namespace {

struct Extent {
    bool any = false;
    double low = 0.0;
    double high = 0.0;

    void take(double value)
    {
        low = any ? std::min(low, value) : value;
        high = any ? std::max(high, value) : value;
        any = true;
    }
};

// Values of rows first..last from a plottable holding one entry per row.
template <typename Container>
void TakeRows(Extent& extent, const Container& data, int first, int last)
{
    for (auto it = data.constBegin() + (first - 1), end = data.constBegin() + last; it != end; ++it)
        extent.take(it->value);
}

}  // namespace

void ChartSeries::fitValueAxes()
{
    if (added_.empty() || places_ == 0)
        return;
    const RowsInView rows = placesInView();
    if (rows.count() == 0)
        return;
    // Each axis takes the smallest and largest value of its series in view;
    // the left one as the chosen field's bars or line would have it alone.
    Extent left;
    Extent right;
    if (chart_.lineSeries()->data()->size() == places_)
        TakeRows(left, *chart_.lineSeries()->data(), rows.first, rows.last);
    else if (chart_.barSeries()->data()->size() == places_)
        TakeRows(left, *chart_.barSeries()->data(), rows.first, rows.last);
    else
        for (const double value : std::span(values(0)).subspan(static_cast<std::size_t>(rows.first - 1),
                                                                static_cast<std::size_t>(rows.count())))
            left.take(value);
    for (const Added& series : added_)
        if (series.graph->data()->size() == places_)
            TakeRows(onRightAxis(series.field) ? right : left, *series.graph->data(), rows.first, rows.last);
    chart_.yAxis->setRange(ValueRange(left.low, left.high, bars_));
    if (right.any)
        chart_.yAxis2->setRange(ValueRange(right.low, right.high, false));
}

}  // namespace norvane
