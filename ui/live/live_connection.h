#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QAbstractSocket>
#include <QObject>
#include <QString>

#include "connect_dialog.h"
#include "decoder/record_sink.h"
#include "decoder/retry_delay.h"

class QTcpSocket;
class QTimer;

namespace norvane {

class KissRecordingFile;
class LiveFeed;
class ProgramSettings;
class RefreshThrottle;
class WindowOps;
struct TelemetryState;

// What a live connection asks of the window besides the decoding core's operations.
class LiveView {
public:
    virtual ~LiveView() = default;

    // A new load whose one entry is the recording (empty: none), with the
    // store emptied as "Open Kissfile" empties it.
    virtual void StartLiveLoad(const std::string& recordingPath) = 0;
    // What the connection has to say for the status line.
    virtual void ShowConnectionStatus(const QString& text) = 0;
};

// A connection to a KISS server: asks where to, records every frame, feeds
// it to the store through the live feed, tells the window's sinks of its load
// as frames arrive (the panel and the chart follow them), counts frames and
// beacons in the status line, and reconnects after a loss until told to stop.
class LiveConnection : public QObject {
    Q_OBJECT
public:
    enum class State { Idle, Connecting, Connected, WaitingToRetry };
    enum class StopCause { Disconnect, OpenLog };
    using AskTarget = std::function<std::optional<LiveTarget>(const LiveTarget& proposed)>;

    // `sinks` are the window's.
    LiveConnection(TelemetryState& state, WindowOps& window, LiveView& view, RecordSinks& sinks,
                   ProgramSettings& settings, QObject* parent = nullptr);
    ~LiveConnection() override;

    // The dialog; tests hand in their own answer.
    void setAskTarget(AskTarget ask) { ask_ = std::move(ask); }
    // How long one second of a retry delay lasts, so that tests need not wait.
    void setRetrySecond(std::chrono::milliseconds second) { retrySecond_ = second; }

    // "Connect to KISS Server...": proposes the last choices, asks, remembers and starts.
    void ConnectCommand();
    // Opens the recording and connects; the new load starts once connected.
    // False (and the status line says so) when the recording cannot be written.
    bool Start(const LiveTarget& target);
    // Ends the connection or the wait for the next attempt and closes the
    // recording; false when there was nothing to end.
    bool Stop(StopCause cause = StopCause::Disconnect);

    // The frames and beacons received so far, in the status line while connected.
    void ShowCounts();

    State state() const { return state_; }
    bool active() const { return state_ != State::Idle; }
    const LiveTarget& target() const { return target_; }

signals:
    void activeChanged(bool active);

private:
    void Dial();
    void OnConnected();
    void OnReadyRead();
    void OnLost();
    void OnConnectFailed(QAbstractSocket::SocketError error);
    void Take(const QByteArray& bytes);
    void End(const QString& status);
    void SetState(State state);
    void CloseFeed();
    QString FailureText(QAbstractSocket::SocketError error) const;
    QString WithRecordingNote(const QString& text) const;
    // The records that arrived since the last call are final.
    void TellNewRecords();

    TelemetryState& store_;
    WindowOps& window_;
    LiveView& view_;
    RecordSinks& sinks_;
    ProgramSettings& settings_;  // the last log folder is shared with "Open Kissfile": a recording is a log
    AskTarget ask_;
    std::chrono::milliseconds retrySecond_{1000};

    State state_ = State::Idle;
    LiveTarget target_;
    bool everConnected_ = false;        // since Start: a failure before that ends the attempt
    std::int32_t finalRecords_ = 0;     // the records of the load told to the sinks
    RetryDelay retryDelay_;
    QTcpSocket* socket_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    std::unique_ptr<KissRecordingFile> recording_;
    std::unique_ptr<LiveFeed> feed_;

    RefreshThrottle* counts_ = nullptr;  // the status line's counts, at most once per screen frame
};

}  // namespace norvane
