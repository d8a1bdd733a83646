#pragma once

#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QString>

#include "decoder/load_replay.h"
#include "sinks/influx/influx_sink.h"

class QTimer;

namespace norvane {

// "InfluxDB: 1200 points sent" (", 35 waiting" while points wait), or while
// the server cannot be reached "InfluxDB at <url> unreachable, 35 points waiting".
QString InfluxProgressText(const InfluxSender::Counts& counts, const QString& url);

// The window's sending of records to a time-series database: an InfluxSink,
// the one the command-line decoder sends through, with its queue on disk in
// the same place, watched for the status line. A load shown is handed to it
// a slice at a time between the window's events, never more than two
// batches ahead of the server, so that the window stays responsive (and Esc
// is heard) however large the load and however slow the server, and the
// queue stays small. Live sending is a sink among the window's, and takes
// the records of connections as they arrive: they wait on disk until the
// server takes them, in this session or a later one.
class StoreSending : public QObject {
    Q_OBJECT
public:
    enum class Kind { Load, Live };

    // Load: the load that `log` saw, in the store now, is sent.
    StoreSending(const InfluxTarget& target, Kind kind, TelemetryState& state, const LoadLog& log,
                 QObject* parent = nullptr);
    ~StoreSending() override;

    // Live: the sink to add to the window's sinks.
    RecordSink& sink() { return *sink_; }
    // Live: the connection shown so far, told as its sinks were told.
    void catchUp(const LoadLog& log);
    // Nothing more is handed over or sent (Esc, or the store is replaced by
    // another load): what was queued waits for the next sending.
    void stop();
    // Live sending is turned off: what waits is still sent, with the final
    // tries of an ended input, then it ends; the rest waits on disk.
    void finish();
    bool ended() const { return ended_; }

signals:
    void statusText(const QString& text);
    // The sender has ended; `refused`: a refusal the user must mend ended it.
    void finished(bool refused);

private:
    void Pump();
    void Watch();
    void ShowSenderMessage(const QString& text);
    QString EndText() const;
    InfluxSender& sender() { return sink_->sender(); }
    const InfluxSender& sender() const { return sink_->sender(); }

    const QString url_;
    const Kind kind_;
    TelemetryState& state_;
    std::unique_ptr<InfluxSink> sink_;
    std::optional<LoadReplay> replay_;
    QTimer* pump_ = nullptr;
    QTimer* watch_ = nullptr;
    QString shown_;
    bool stopped_ = false;
    bool ended_ = false;
};

}  // namespace norvane
