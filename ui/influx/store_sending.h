#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "live/influx_sender.h"
#include "load_points.h"

class QTimer;

namespace norvane {

// "InfluxDB: 1200 points sent", or while the server cannot be reached
// "InfluxDB at <url> unreachable, 35 points waiting".
QString InfluxProgressText(const InfluxSender::Counts& counts, const QString& url);

// The records of the window's store on their way to a time-series database,
// through the sender the command-line decoder uses. A load is handed over a
// batch at a time between the window's events, never more than the sender
// takes without waiting, so that the window stays responsive (and Esc is
// heard) however large the load and however slow the server. Live records
// are handed as they arrive. The status line says how it goes.
class StoreSending : public QObject {
    Q_OBJECT
public:
    enum class Kind { Load, Live };

    StoreSending(const InfluxTarget& target, Kind kind, TelemetryState& state, std::vector<LoadInput> inputs,
                 QObject* parent = nullptr);
    ~StoreSending() override;

    // Live: the records that arrived since the last call are sent.
    void recordsArrived();
    // Live: a new connection's load begins with record 1.
    void restart();
    // Nothing more is sent: what waits is dropped (Esc, or the store is
    // replaced by another load).
    void stop();
    // Live sending is turned off: what waits is still sent, with the tries
    // a load has, then it ends.
    void finish();
    bool ended() const { return ended_; }

signals:
    void statusText(const QString& text);
    // The sender has ended; `refused`: the server refused the points for good.
    void finished(bool refused);

private:
    void Pump();
    void Watch();
    void ShowSenderMessage(const QString& text);
    QString EndText() const;

    const QString url_;
    const Kind kind_;
    TelemetryState& state_;
    std::unique_ptr<InfluxSender> sender_;
    std::unique_ptr<LoadPoints> points_;
    std::int32_t last_ = 0;  // a load's last record
    std::string lines_;
    QTimer* pump_ = nullptr;
    QTimer* watch_ = nullptr;
    QString shown_;
    bool stopped_ = false;
    bool ended_ = false;
};

}  // namespace norvane
