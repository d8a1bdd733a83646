/*
 * Sends the store's records through an InfluxSink and reports its progress to the status line. The
 * constructor makes the sink with its queue folder and starts a timer that polls the sender. For a
 * load it also starts a pump that feeds a replay of the load to the sink in time slices and calls
 * finishLater once the replay is done or the sender pauses. Watch emits statusText only when the
 * text changes, and when the sender is done it emits finished once. stop ends the sending early,
 * and finish lets what waits still go.
 */
#include "store_sending.h"

#include <limits>

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include "sinks/influx/influx_queue_folder.h"
#include "sinks/state_folder.h"

namespace norvane {
namespace {

// The window's events get their turn at least this often while a load is handed over.
constexpr qint64 kSliceMs = 20;
// The sender's counts are polled at this interval to update the status line.
constexpr int kWatchMs = 200;

// The queue of a server's database, where the command line keeps it too.
std::string QueueFolder(const InfluxTarget& target)
{
    // Without a state folder the queue goes under the temp folder, named after the user, so users
    // of one machine do not share a queue.
    const std::string state =
        StateFolder().value_or(QDir::tempPath().toStdString() + "/norvane-decoder-" + qgetenv("USER").toStdString());
    return InfluxQueueFolder(state, target.url, target.database);
}

}  // namespace

// Unreachable is checked first: while the server is away, the waiting count is all that can be
// told.
QString InfluxProgressText(const InfluxSender::Counts& counts, const QString& url)
{
    if (counts.unreachable)
        return QStringLiteral("InfluxDB at %1 unreachable, %2 points waiting").arg(url).arg(counts.waiting);
    if (counts.waiting > 0)
        return QStringLiteral("InfluxDB: %1 points sent, %2 waiting").arg(counts.written).arg(counts.waiting);
    return QStringLiteral("InfluxDB: %1 points sent").arg(counts.written);
}

StoreSending::StoreSending(const InfluxTarget& target, Kind kind, TelemetryState& state, const LoadLog& log,
                           QObject* parent)
    : QObject(parent), url_(QString::fromStdString(target.url)), kind_(kind), state_(state)
{
    // The sender's messages come from its own thread.
    const auto tell = [this](const std::string& text) {
        // The queued call runs ShowSenderMessage on this object's thread; the text is copied into
        // the lambda because the sender's string does not outlive the call.
        QMetaObject::invokeMethod(
            this, [this, message = QString::fromStdString(text)] { ShowSenderMessage(message); },
            Qt::QueuedConnection);
    };
    // Live sending uses LiveOnly and a load uses Every.
    sink_ = std::make_unique<InfluxSink>(state, target, tell, QueueFolder(target),
                                         kind == Kind::Live ? InfluxSink::Loads::LiveOnly : InfluxSink::Loads::Every);
    watch_ = new QTimer(this);
    watch_->setInterval(kWatchMs);
    connect(watch_, &QTimer::timeout, this, &StoreSending::Watch);
    watch_->start();
    if (kind_ == Kind::Load) {
        // The replay exists only for a load, and Pump dereferences it, so the pump timer is made
        // only here.
        replay_.emplace(log, state);
        pump_ = new QTimer(this);
        pump_->setSingleShot(true);
        connect(pump_, &QTimer::timeout, this, &StoreSending::Pump);
        // A zero interval makes the first slice run once the event loop turns, after the caller
        // has connected the signals.
        pump_->start(0);
    }
}

StoreSending::~StoreSending()
{
    // A window that closes does not wait for a server that is away: what
    // waits stays in the queue for the next sending.
    sender().stop(std::chrono::steady_clock::now());
}

void StoreSending::Pump()
{
    if (stopped_)
        return;
    // A refusal the user must mend ends the load's sending: what was queued
    // waits for the next sending, the rest is still in the window.
    if (sender().counts().paused) {
        sender().finishLater();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    constexpr auto kBatch = static_cast<std::int32_t>(InfluxSender::kBatchPoints);
    bool more = !replay_->done();
    // Each step hands over at most kBatchPoints points. The loop ends when the replay is done,
    // when the sender would wait, or when 20 ms have passed, whichever comes first.
    while (more && !sender().wouldWait() && slice.elapsed() < kSliceMs)
        more = replay_->step(state_, *sink_, kBatch);
    if (!more) {
        sender().finishLater();
        return;
    }
    // While the sender would wait, the pump tries again after a slice instead of at once, so it
    // does not spin.
    pump_->start(sender().wouldWait() ? kSliceMs : 0);
}

void StoreSending::catchUp(const LoadLog& log)
{
    if (!log.started() || log.kind() != LoadKind::Live)
        return;
    LoadReplay replay(log, state_, true);
    // With no limit on each step, one call replays all of the live log; the loop body is empty
    // because step does the work.
    while (replay.step(state_, *sink_, std::numeric_limits<std::int32_t>::max())) {
    }
}

void StoreSending::stop()
{
    // A second stop, or a stop after the end, does nothing.
    if (stopped_ || ended_)
        return;
    stopped_ = true;
    if (pump_)
        pump_->stop();
    sender().stop(std::chrono::steady_clock::now());
    // Watch is called at once, so a sender that is already done shows its end text now rather than
    // at the next tick.
    Watch();
}

void StoreSending::finish() { sender().finishLater(); }

void StoreSending::Watch()
{
    if (ended_)
        return;
    if (sender().done()) {
        ended_ = true;
        watch_->stop();
        // shown_ is set as well, so later comparisons see this text.
        emit statusText(shown_ = EndText());
        emit finished(sender().counts().paused);
        return;
    }
    const InfluxSender::Counts counts = sender().counts();
    // Live records waiting for the next one to arrive have nothing to tell.
    if (kind_ == Kind::Live && counts.handed == 0 && counts.waiting == 0)
        return;
    const QString text = counts.paused ? QString::fromStdString(sender().problem()) : InfluxProgressText(counts, url_);
    // Emitting only on a change keeps the ticks from repeating the same status text.
    if (text != shown_)
        emit statusText(shown_ = text);
}

void StoreSending::ShowSenderMessage(const QString& text)
{
    // Messages that arrive after a stop or the end would cover the end text, so they are dropped.
    if (ended_ || stopped_)
        return;
    emit statusText(shown_ = text);
}

QString StoreSending::EndText() const
{
    const InfluxSender::Counts counts = sender().counts();
    // For example, 35 points waiting adds ", 35 wait in <queue folder> for the next sending".
    const QString waiting = counts.waiting == 0 ? QString()
                                                : QStringLiteral(", %1 wait in %2 for the next sending")
                                                      .arg(counts.waiting)
                                                      .arg(QString::fromStdString(sender().queueDir()));
    if (stopped_)
        return QStringLiteral("InfluxDB: sending stopped, %1 points sent").arg(counts.written) + waiting;
    const QString problem = QString::fromStdString(sender().problem());
    if (!problem.isEmpty())
        return problem + QStringLiteral("; %1 points sent").arg(counts.written) + waiting;
    // With nothing left waiting, refused or unqueued, the plain progress text is enough.
    if (counts.waiting == 0 && counts.notQueued == 0 && counts.refused == 0)
        return InfluxProgressText(counts, url_);
    QString text = QStringLiteral("InfluxDB: %1 points sent").arg(counts.written) + waiting;
    if (counts.refused > 0)
        text += QStringLiteral(", %1 refused by the server (set aside in %2/refused)")
                    .arg(counts.refused)
                    .arg(QString::fromStdString(sender().queueDir()));
    if (counts.notQueued > 0)
        text += QStringLiteral(", %1 not queued (the disk was full)").arg(counts.notQueued);
    return text;
}

}  // namespace norvane
