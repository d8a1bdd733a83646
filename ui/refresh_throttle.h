#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QObject>

class QTimer;

namespace norvane {

// Runs a refresh at most once per interval however often it is asked for,
// and always once after the last request, so that a view that many events
// ask to refresh shows the latest without taking all the time.
class RefreshThrottle : public QObject {
public:
    enum class WhenDue { Now, FromTheEventLoop };

    // `whenDue`: a request that comes after the interval has passed runs the
    // refresh at once, or from the event loop (after the events waiting).
    RefreshThrottle(qint64 intervalMs, WhenDue whenDue, std::function<void()> refresh, QObject* parent);

    // The interval may follow what the refresh costs.
    void setInterval(qint64 intervalMs) { interval_ = intervalMs; }
    void request();
    // A refresh that waits runs now.
    void flush();
    // A refresh that waits does not run.
    void cancel();

private:
    void run();

    qint64 interval_;
    const WhenDue whenDue_;
    const std::function<void()> refresh_;
    QTimer* timer_;
    QElapsedTimer since_;  // the last refresh
};

}  // namespace norvane
