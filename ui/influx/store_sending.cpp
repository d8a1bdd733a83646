#include "store_sending.h"

#include <limits>

#include <QElapsedTimer>
#include <QTimer>

namespace norvane {
namespace {

// The window's events get their turn at least this often while a load is handed over.
constexpr qint64 kSliceMs = 20;
constexpr int kWatchMs = 200;

}  // namespace

QString InfluxProgressText(const InfluxSender::Counts& counts, const QString& url)
{
    if (counts.unreachable)
        return QStringLiteral("InfluxDB at %1 unreachable, %2 points waiting").arg(url).arg(counts.waiting);
    return QStringLiteral("InfluxDB: %1 points sent").arg(counts.written);
}

StoreSending::StoreSending(const InfluxTarget& target, Kind kind, TelemetryState& state, const LoadLog& log,
                           QObject* parent)
    : QObject(parent), url_(QString::fromStdString(target.url)), kind_(kind), state_(state)
{
    // The sender's messages come from its own thread.
    const auto tell = [this](const std::string& text) {
        QMetaObject::invokeMethod(
            this, [this, message = QString::fromStdString(text)] { ShowSenderMessage(message); },
            Qt::QueuedConnection);
    };
    sink_ = std::make_unique<InfluxSink>(state, target, kind == Kind::Live, tell, std::function<void()>(),
                                         kind == Kind::Live ? InfluxSink::Loads::LiveOnly : InfluxSink::Loads::Every);
    watch_ = new QTimer(this);
    watch_->setInterval(kWatchMs);
    connect(watch_, &QTimer::timeout, this, &StoreSending::Watch);
    watch_->start();
    if (kind_ == Kind::Load) {
        replay_.emplace(log, state);
        pump_ = new QTimer(this);
        pump_->setSingleShot(true);
        connect(pump_, &QTimer::timeout, this, &StoreSending::Pump);
        pump_->start(0);
    }
}

StoreSending::~StoreSending()
{
    // A window that closes does not wait for a server that is away.
    sender().stop();
}

void StoreSending::Pump()
{
    if (stopped_)
        return;
    QElapsedTimer slice;
    slice.start();
    constexpr auto kBatch = static_cast<std::int32_t>(InfluxSender::kBatchPoints);
    bool more = !replay_->done();
    while (more && !sender().wouldWait() && slice.elapsed() < kSliceMs)
        more = replay_->step(state_, *sink_, kBatch);  // a refusal ends it: the watch tells why
    if (!more) {
        sender().finishLater();
        return;
    }
    pump_->start(sender().wouldWait() ? kSliceMs : 0);
}

void StoreSending::catchUp(const LoadLog& log)
{
    if (!log.started() || log.kind() != LoadKind::Live)
        return;
    LoadReplay replay(log, state_, true);
    while (replay.step(state_, *sink_, std::numeric_limits<std::int32_t>::max())) {
    }
}

void StoreSending::stop()
{
    if (stopped_ || ended_)
        return;
    stopped_ = true;
    if (pump_)
        pump_->stop();
    sender().stop();
    Watch();
}

void StoreSending::finish()
{
    sender().inputEnded();
    sender().finishLater();
}

void StoreSending::Watch()
{
    if (ended_)
        return;
    if (sender().done()) {
        ended_ = true;
        watch_->stop();
        emit statusText(shown_ = EndText());
        emit finished(sender().refused());
        return;
    }
    const InfluxSender::Counts counts = sender().counts();
    // Live records waiting for the next one to arrive have nothing to tell.
    if (kind_ == Kind::Live && counts.handed == 0)
        return;
    const QString text = InfluxProgressText(counts, url_);
    if (text != shown_)
        emit statusText(shown_ = text);
}

void StoreSending::ShowSenderMessage(const QString& text)
{
    // A server that cannot be reached is told with the points waiting for it.
    if (ended_ || stopped_ || sender().counts().unreachable)
        return;
    emit statusText(shown_ = text);
}

QString StoreSending::EndText() const
{
    const InfluxSender::Counts counts = sender().counts();
    if (stopped_)
        return QStringLiteral("InfluxDB: sending stopped, %1 points sent").arg(counts.written);
    if (counts.written == counts.handed && !sender().refused())
        return InfluxProgressText(counts, url_);
    const QString problem = QString::fromStdString(sender().problem());
    const QString tally = QStringLiteral("%1 of %2 points sent").arg(counts.written).arg(counts.handed);
    return problem.isEmpty() ? QStringLiteral("InfluxDB: ") + tally : problem + QStringLiteral("; ") + tally;
}

}  // namespace norvane
