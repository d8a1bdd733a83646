/*
 * Keeps the statistics box in the chart's lower left corner up to date. The checkable action shows
 * or hides the label, and every replot of the chart calls refresh, which returns at once while the
 * box is hidden. Refresh takes the rows in view from the series and runs StatisticsOf on each
 * series' slice of them. It then maps those rows to records and asks ReceiveTimesOf for the first
 * and last receive time. The figures are written twice, as rich text for the label and as plain
 * sentences for its accessible description, before the label is resized and moved.
 */
#include "statistics_overlay.h"

#include <cmath>
#include <span>

#include <QAction>
#include <QLabel>

#include "decoder/utc_time.h"
#include "ui/chart/chart_series.h"
#include "ui/chart/history_chart.h"
#include "ui/chart/series_statistics.h"
#include "ui/panel_text.h"
#include "ui/window_style.h"

namespace norvane {

namespace {

constexpr int kInset = 3;

// Means and deviations carry noise in their last digits; six significant
// digits say all a reader of the chart can use.
double Rounded(double value)
{
    // Zero and non-finite values pass through unchanged, because log10 gives no finite exponent
    // for them to scale by.
    if (value == 0.0 || !std::isfinite(value))
        return value;
    // Example: for 1234.5678, floor(log10) is 3, so the scale is 10^(5-3) = 100, and
    // round(123456.78) / 100 gives 1234.57, six significant digits.
    const double scale = std::pow(10.0, 5 - static_cast<int>(std::floor(std::log10(std::abs(value)))));
    return std::round(value * scale) / scale;
}

QString TimeText(std::int64_t seconds)
{
    // Receive times are in seconds, and the stamp text is given milliseconds, hence the factor of
    // 1000.
    return QString::fromStdString(UtcStampText(seconds * 1000, false)) + QStringLiteral(" UTC");
}

}  // namespace

StatisticsOverlay::StatisticsOverlay(HistoryChart& chart, ChartSeries& series, const TelemetryState& state,
                                     QObject* parent)
    : QObject(parent), chart_(chart), series_(series), state_(state)
{
    action_ = new QAction(QStringLiteral("St&atistics"), this);
    action_->setObjectName(QStringLiteral("Statistics"));
    action_->setCheckable(true);
    // Toggling the action in the menu shows or hides the box through setShown.
    connect(action_, &QAction::toggled, this, &StatisticsOverlay::setShown);

    // As a child of the chart, the label is drawn over the plot and placed in chart coordinates.
    box_ = new QLabel(&chart_);
    box_->setObjectName(QStringLiteral("chartStatistics"));
    box_->setFont(WindowFont());
    box_->setTextFormat(Qt::RichText);
    box_->setStyleSheet(QStringLiteral(
        "QLabel { background: rgba(255, 255, 255, 225); border: 1px solid rgb(160, 160, 160); padding: 1px 3px; }"));
    // Clicks and drags over the box reach the chart beneath it.
    box_->setAttribute(Qt::WA_TransparentForMouseEvents);
    box_->setAccessibleName(QStringLiteral("Chart statistics"));
    box_->hide();
    // Each replot, whether from zoom, pan or new data, recomputes the figures.
    connect(&chart_, &QCustomPlot::afterReplot, this, &StatisticsOverlay::refresh);
}

void StatisticsOverlay::setShown(bool shown)
{
    box_->setVisible(shown);
    // The box is made visible before refresh, since refresh computes nothing while isVisibleTo is
    // false.
    refresh();
}

void StatisticsOverlay::refresh()
{
    // isVisibleTo tests visibility relative to the chart, so the figures stay current even while
    // the chart itself is off screen.
    if (!box_->isVisibleTo(&chart_))
        return;
    const QLocale locale;
    const auto number = [&](double value) { return LocaleNumberText(value, locale); };
    const RowsInView rows = series_.placesInView();
    QStringList shownLines;
    QStringList spokenLines;
    const std::vector<int> fields = series_.fields();
    // When no rows are in view the loop never runs, so subspan never gets an empty window. Rows
    // are numbered from 1, hence the offset rows.first - 1. Values are taken by series position s,
    // while name and colour come from fields[s].
    for (std::size_t s = 0; s < fields.size() && rows.count() > 0; ++s) {
        const std::vector<double>& column = series_.values(static_cast<int>(s));
        const SeriesStatistics figures =
            StatisticsOf(std::span<const double>(column).subspan(static_cast<std::size_t>(rows.first - 1),
                                                                  static_cast<std::size_t>(rows.count())));
        const QString name = series_.nameOf(fields[s]);
        shownLines << QStringLiteral("<span style=\"color:%1\">&#9632;</span> %2: n %3, min %4, max %5, mean %6, sd %7")
                          .arg(series_.colourOf(fields[s]).name(), name.toHtmlEscaped(), QString::number(figures.count),
                               number(figures.minimum), number(figures.maximum), number(Rounded(figures.mean)),
                               number(Rounded(figures.standardDeviation)));
        spokenLines << QStringLiteral("%1: %2 values, minimum %3, maximum %4, mean %5, standard deviation %6.")
                           .arg(name, QString::number(figures.count), number(figures.minimum), number(figures.maximum),
                                number(Rounded(figures.mean)), number(Rounded(figures.standardDeviation)));
    }
    // With no rows in view, a single line says so and no receive times are looked up.
    if (rows.count() == 0) {
        shownLines << QStringLiteral("No records in view");
        spokenLines << QStringLiteral("No records in view.");
    } else {
        // ReceiveTimesOf takes record numbers, so the series first maps the rows in view to
        // records. The time line appears only when both ends have a readable stamp.
        const RowsInView records = series_.recordsOf(rows);
        const ReceiveTimeSpan times = ReceiveTimesOf(state_, records.first, records.last);
        if (times.first && times.last) {
            shownLines << QStringLiteral("Received %1 to %2").arg(TimeText(*times.first), TimeText(*times.last));
            spokenLines << QStringLiteral("Received from %1 to %2.").arg(TimeText(*times.first), TimeText(*times.last));
        }
    }
    box_->setText(shownLines.join(QStringLiteral("<br>")));
    box_->setAccessibleDescription(spokenLines.join(u' '));
    // The label must be resized before it is moved, because the position uses its new height.
    box_->adjustSize();
    // The lower left corner: the legend takes the upper left one and the
    // readout of the row under the pointer the upper right one.
    const QRect plot = chart_.axisRect()->rect();
    // QRect::bottom() is top + height - 1, hence the +1. Example: top 10, height 200, box height
    // 50 gives y = 209 - 50 - 3 + 1 = 157, so the box spans 157..206 and leaves 3 pixels free
    // below it.
    box_->move(plot.left() + kInset, plot.bottom() - box_->height() - kInset + 1);
}

}  // namespace norvane
