/*
 * Throttles how the records of a live load reach the window's panel and chart. recordsFinal only
 * raises latest_ and requests both throttles; each callback draws only when latest_ has moved past
 * what it last showed. Loads of files leave live_ false and are passed over. After each chart
 * redraw its interval becomes five times the cost of that redraw, never below 250 ms.
 */
#include "live_view_updates.h"

#include <algorithm>

#include <QElapsedTimer>

#include "ui/refresh_throttle.h"

namespace norvane {
namespace {

constexpr qint64 kPanelInterval = 15;   // ms: about one screen frame
constexpr qint64 kChartInterval = 250;  // ms
constexpr qint64 kChartShare = 5;       // the chart takes at most 1/5 of the time

}  // namespace

LiveViewUpdates::LiveViewUpdates(std::function<void()> showNewRecords, std::function<void()> redrawChart,
                                 QObject* parent)
    : QObject(parent),
      showNewRecords_(std::move(showNewRecords)),
      redrawChart_(std::move(redrawChart)),
      panel_(new RefreshThrottle(kPanelInterval, RefreshThrottle::WhenDue::Now, [this] { RefreshPanel(); }, this)),
      chart_(new RefreshThrottle(kChartInterval, RefreshThrottle::WhenDue::FromTheEventLoop, [this] { RedrawChart(); },
                                 this))
{
}

void LiveViewUpdates::loadStarted(const TelemetryState&, LoadKind kind)
{
    live_ = kind == LoadKind::Live;
    // A new load resets all three counters and drops refreshes still pending from the previous
    // one.
    latest_ = shown_ = charted_ = 0;
    panel_->cancel();
    chart_->cancel();
}

bool LiveViewUpdates::recordsFinal(TelemetryState&, std::int32_t, std::int32_t last)
{
    if (!live_)
        return true;
    // max keeps latest_ from moving back should a smaller range arrive later.
    latest_ = std::max(latest_, last);
    panel_->request();
    chart_->request();
    return true;
}

bool LiveViewUpdates::loadEnded(TelemetryState&)
{
    panel_->flush();
    chart_->flush();
    return true;
}

void LiveViewUpdates::RefreshPanel()
{
    // Nothing new since the last refresh: the navigator is not moved again.
    if (latest_ == shown_)
        return;
    shown_ = latest_;
    showNewRecords_();
}

void LiveViewUpdates::RedrawChart()
{
    if (latest_ == charted_)
        return;
    charted_ = latest_;
    QElapsedTimer cost;
    cost.start();
    redrawChart_();
    // For example, a redraw costing 80 ms sets 400 ms, while one costing 30 ms keeps 250 ms.
    chart_->setInterval(std::max(kChartInterval, kChartShare * cost.elapsed()));
}

}  // namespace norvane
