/*
 * Runs one live KISS connection as a small state machine over a QTcpSocket. Start opens the
 * optional recording and builds a LiveFeed; Dial enters Connecting; the socket's signals then move
 * to Connected, pass arriving bytes to the feed, or arm a single-shot timer that dials again. The
 * first successful connection after Start begins a live load in the view and tells the sinks, and
 * each batch of bytes reports the new final records and asks a throttle to redraw the counts. End
 * is the only way back to Idle: it tells the sinks the load ended, stops timer and socket, and
 * closes feed and recording. SetState emits activeChanged only when Idle is entered or left.
 */
#include "live_connection.h"


#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTcpSocket>
#include <QTimer>

#include "connection_settings.h"
#include "decoder/kiss_recording.h"
#include "decoder/live_feed.h"
#include "decoder/live_status.h"
#include "decoder/log_file_reader.h"
#include "output/native_path.h"
#include "ui/refresh_throttle.h"
#include "ui/program_settings.h"

namespace norvane {
namespace {

constexpr qint64 kCountsInterval = 15;  // ms: about one screen frame

QString Text(const std::string& utf8) { return QString::fromStdString(utf8); }
std::string Utf8(const QString& text) { return text.toStdString(); }

}  // namespace

LiveConnection::LiveConnection(TelemetryState& state, WindowOps& window, LiveView& view, RecordSinks& sinks,
                               ProgramSettings& settings, QObject* parent)
    : QObject(parent),
      store_(state),
      window_(window),
      view_(view),
      sinks_(sinks),
      settings_(settings)
{
    setObjectName(QStringLiteral("liveConnection"));
    // The default asker shows the real dialog over the parent; qobject_cast yields null when the
    // parent is no widget, and the dialog then has no parent.
    ask_ = [this](const LiveTarget& proposed) {
        return ConnectDialog::Ask(proposed, qobject_cast<QWidget*>(this->parent()));
    };

    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::connected, this, &LiveConnection::OnConnected);
    connect(socket_, &QTcpSocket::readyRead, this, &LiveConnection::OnReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &LiveConnection::OnLost);
    // Errors are routed by state: while Connecting an error is a failed attempt, while Connected
    // it is a lost connection, and in Idle or WaitingToRetry it is ignored.
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        if (state_ == State::Connecting)
            OnConnectFailed(error);
        else if (state_ == State::Connected)
            OnLost();
    });

    retryTimer_ = new QTimer(this);
    // Single-shot, so each failure or loss arms exactly one redial.
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, &LiveConnection::Dial);
    counts_ = new RefreshThrottle(kCountsInterval, RefreshThrottle::WhenDue::Now, [this] { ShowCounts(); }, this);
}

LiveConnection::~LiveConnection()
{
    // The window is being taken down: nothing may reach it any more.
    QObject::disconnect(socket_, nullptr, this, nullptr);
    // The signals were cut first, so whatever the abort reports reaches neither OnLost nor the
    // error handler, and through them neither the view nor the sinks.
    socket_->abort();
}

void LiveConnection::ConnectCommand()
{
    const RememberedConnection remembered = settings_.connection();
    // A desktop without a documents folder gets the recording in the home folder.
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!QFileInfo(documents).isDir())
        documents = QDir::homePath();
    const LiveTarget proposed =
        ProposedTarget(remembered, settings_.lastLogFolder(), documents, QDateTime::currentDateTimeUtc());
    const std::optional<LiveTarget> chosen = ask_(proposed);
    if (!chosen)
        return;
    // The host and port are remembered even when Start then fails to open the recording; only a
    // recording that Start accepted becomes the last log file.
    settings_.setConnection({chosen->host, chosen->port});
    if (Start(*chosen) && !chosen->recordingPath.isEmpty())
        settings_.rememberLogFile(chosen->recordingPath);
}

bool LiveConnection::Start(const LiveTarget& target)
{
    // An earlier connection ends first, with its own disconnect status, before the new recording
    // is opened.
    Stop();
    const std::string path = NativeBytes(target.recordingPath);
    std::unique_ptr<KissRecordingFile> recording;
    // An empty recording path gives no bytes: no file is opened and the feed receives a null
    // recording.
    if (!path.empty()) {
        // A new recording is made with the first frame: a connection that
        // never comes up leaves no file, and none is removed again.
        std::error_code error;
        recording = KissRecordingFile::Open(path, error);
        // On failure target_, the feed and the state are left as Stop left them, so the connection
        // stays Idle.
        if (!recording) {
            view_.ShowConnectionStatus(target.recordingPath + QStringLiteral(" could not be written"));
            return false;
        }
    }
    target_ = target;
    // Reset for each Start: until the first connection comes up, a failed attempt ends everything
    // instead of retrying.
    everConnected_ = false;
    retryDelay_.reset();
    recording_ = std::move(recording);
    // The feed gets the recording as a raw pointer while recording_ owns it; CloseFeed drops the
    // feed before the file for that reason.
    feed_ = std::make_unique<LiveFeed>(store_, DecodeTargets(window_, sinks_), recording_.get());
    Dial();
    return true;
}

bool LiveConnection::Stop(StopCause cause)
{
    if (!active())
        return false;
    End(cause == StopCause::OpenLog
            ? QStringLiteral("Disconnected from %1 to open a log file").arg(target_.address())
            : QStringLiteral("Disconnected from %1").arg(target_.address()));
    return true;
}

void LiveConnection::Dial()
{
    SetState(State::Connecting);
    view_.ShowConnectionStatus(WithRecordingNote(Text(ConnectingStatus(Utf8(target_.address())))));
    // The connection is made asynchronously; its outcome comes back through connected or
    // errorOccurred.
    socket_->connectToHost(target_.host, target_.port);
}

void LiveConnection::OnConnected()
{
    // The log shown stays until a connection is there to replace it.
    if (!everConnected_) {
        // Only the first connection after Start begins a load; a reconnection continues the same
        // load, its records and its sinks.
        const std::string path = NativeBytes(target_.recordingPath);
        view_.StartLiveLoad(path);
        // Counting each beacon once names who heard a copy: the recording, as
        // when it is opened later, or the server when nothing is recorded.
        store_.SourceName = path.empty() ? NativeBytes(target_.address()) : FileNameOf(path);
        InputStart input;
        input.path = path.empty() ? NativeBytes(target_.address()) : path;
        input.name = store_.SourceName;
        input.times = ReceiveTimes::FromArrival;
        // Whatever the store holds now counts as already told; with the store emptied by
        // StartLiveLoad, RecordCount is 0 and the sinks hear of records from 1 on.
        finalRecords_ = store_.RecordCount;
        input.firstRecord = finalRecords_ + 1;
        sinks_.inputStarted(store_, input);
    }
    SetState(State::Connected);
    everConnected_ = true;
    // A working connection makes the retry delay start over, so the next loss waits as the first
    // one did.
    retryDelay_.reset();
    view_.ShowConnectionStatus(WithRecordingNote(Text(ConnectedStatus(Utf8(target_.address())))));
}

void LiveConnection::OnReadyRead()
{
    // Data is taken only while Connected; OnLost reads whatever is still waiting before it closes
    // the socket.
    if (state_ == State::Connected)
        Take(socket_->readAll());
}

void LiveConnection::Take(const QByteArray& bytes)
{
    // Nothing to do for an empty read, or once CloseFeed has dropped the feed.
    if (bytes.isEmpty() || !feed_)
        return;
    // Each chunk carries the wall-clock time it was taken, which matches ReceiveTimes::FromArrival
    // in the load's input start; false means the recording could not be written.
    const bool recorded = feed_->receive(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                         static_cast<std::size_t>(bytes.size()), std::chrono::system_clock::now());
    // New records are told and the counts requested before any End below, so a write failure still
    // leaves on screen what had arrived.
    TellNewRecords();
    counts_->request();
    if (!recorded)
        End(target_.recordingPath + QStringLiteral(" could not be written"));
}

void LiveConnection::OnLost()
{
    // A loss reported a second time, for instance by both disconnected and errorOccurred, finds
    // the state already changed and is ignored.
    if (state_ != State::Connected)
        return;
    // Bytes that came before the close still count; the frame they leave open does not.
    Take(socket_->readAll());
    // Take may have ended the connection on a write failure, which leaves nothing to retry.
    if (state_ != State::Connected)
        return;
    feed_->connectionLost();
    // The delay comes from retryDelay_, whose sequence starts over only in Start and OnConnected.
    const auto delay = retryDelay_.next();
    SetState(State::WaitingToRetry);  // before abort(), which may report the loss again
    socket_->abort();
    // The pending counts are drawn now, before the retry status below replaces them.
    counts_->flush();
    view_.ShowConnectionStatus(
        WithRecordingNote(Text(RetryingStatus(ConnectionLostStatus(Utf8(target_.address())), delay.count()))));
    // The delay counts retry seconds scaled by retrySecond_: with the default 1000 ms, a delay of
    // 3 waits 3000 ms; tests make the second shorter.
    retryTimer_->start(static_cast<int>(retrySecond_.count() * delay.count()));
}

void LiveConnection::OnConnectFailed(QAbstractSocket::SocketError error)
{
    // The text is made first; its default case reads the socket's own error string.
    const QString why = FailureText(error);
    socket_->abort();
    // The first attempt failing is most likely a wrong host or port: say so
    // and stop. Once a connection has worked, the server is expected back.
    if (!everConnected_) {
        // End shows the reason in the status line and returns to Idle.
        End(why);
        return;
    }
    const auto delay = retryDelay_.next();
    SetState(State::WaitingToRetry);
    view_.ShowConnectionStatus(WithRecordingNote(Text(RetryingStatus(Utf8(why), delay.count()))));
    retryTimer_->start(static_cast<int>(retrySecond_.count() * delay.count()));
}

QString LiveConnection::FailureText(QAbstractSocket::SocketError error) const
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QStringLiteral("Connection to %1 refused: no KISS server is listening there").arg(target_.address());
    case QAbstractSocket::HostNotFoundError:
        return QStringLiteral("Host %1 could not be found").arg(target_.host);
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("Connection to %1 timed out").arg(target_.address());
    case QAbstractSocket::NetworkError:
        return QStringLiteral("Network unreachable for %1").arg(target_.address());
    default:
        return QStringLiteral("Could not connect to %1: %2").arg(target_.address(), socket_->errorString());
    }
}

void LiveConnection::TellNewRecords()
{
    // Nothing new to tell, for example after a chunk that completed no frame.
    if (store_.RecordCount <= finalRecords_)
        return;
    // The range is inclusive: with finalRecords_ at 10 and RecordCount at 13, records 11 to 13 are
    // told.
    sinks_.recordsFinal(store_, finalRecords_ + 1, store_.RecordCount);
    finalRecords_ = store_.RecordCount;
}

void LiveConnection::End(const QString& status)
{
    // Only a load that was begun is ended: a Start whose first attempt failed never reached
    // inputStarted, and a missing feed keeps a second End from telling the sinks again.
    if (everConnected_ && feed_)
        sinks_.loadEnded(store_);
    // Idle is set before abort(), so an error or disconnect that the abort reports finds Idle and
    // is ignored.
    SetState(State::Idle);
    retryTimer_->stop();
    socket_->abort();
    counts_->flush();
    CloseFeed();
    // The status is shown last, after the flushed counts, so it is what the status line keeps.
    view_.ShowConnectionStatus(status);
}

void LiveConnection::CloseFeed()
{
    // The feed goes first because it holds a raw pointer to the recording.
    feed_.reset();
    recording_.reset();  // closes the file
}

void LiveConnection::SetState(State state)
{
    const bool wasActive = active();
    state_ = state;
    // Only the change into or out of Idle is signalled; Connected to WaitingToRetry, for instance,
    // emits nothing.
    if (wasActive != active())
        emit activeChanged(active());
}

QString LiveConnection::WithRecordingNote(const QString& text) const
{
    // The note is added whenever no recording file is open.
    return recording_ ? text : text + QStringLiteral(" (nothing is recorded)");
}

void LiveConnection::ShowCounts()
{
    // Counts appear only while connected, so a throttled call that comes after a loss or an End
    // cannot overwrite the retry or disconnect status.
    if (state_ != State::Connected || !feed_)
        return;
    view_.ShowConnectionStatus(WithRecordingNote(
        Text(ConnectedCountsStatus(Utf8(target_.address()), static_cast<std::int64_t>(feed_->frames()),
                                   static_cast<std::int64_t>(feed_->beacons())))));
}

}  // namespace norvane
