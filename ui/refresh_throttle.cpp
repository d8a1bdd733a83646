/*
 * Throttles refreshes with one single-shot timer and an elapsed clock restarted at each refresh. A
 * request runs the refresh now or arms the timer for the rest of the interval. While the timer is
 * armed, further requests are absorbed, and flush or cancel settle the waiting one.
 */
#include "refresh_throttle.h"

#include <algorithm>

#include <QTimer>

namespace norvane {

RefreshThrottle::RefreshThrottle(qint64 intervalMs, WhenDue whenDue, std::function<void()> refresh, QObject* parent)
    : QObject(parent), interval_(intervalMs), whenDue_(whenDue), refresh_(std::move(refresh)), timer_(new QTimer(this))
{
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &RefreshThrottle::run);
}

void RefreshThrottle::request()
{
    if (timer_->isActive())
        return;
    // Before the first refresh the clock is invalid, and that counts as a full interval gone, so
    // the first request is due.
    const qint64 since = since_.isValid() ? since_.elapsed() : interval_;
    // With a 100 ms interval and the last refresh 30 ms ago, the timer is armed for 70 ms. A due
    // request with FromTheEventLoop arms it for 0 ms.
    if (since >= interval_ && whenDue_ == WhenDue::Now)
        run();
    else
        timer_->start(static_cast<int>(std::max<qint64>(0, interval_ - since)));
}

void RefreshThrottle::flush()
{
    if (!timer_->isActive())
        return;
    timer_->stop();
    run();
}

void RefreshThrottle::cancel() { timer_->stop(); }

void RefreshThrottle::run()
{
    // The clock restarts before the refresh, so the interval is measured from the refresh's start.
    since_.start();
    refresh_();
}

}  // namespace norvane
