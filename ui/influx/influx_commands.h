#pragma once

#include <functional>
#include <map>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QString>

#include "decoder/load_replay.h"
#include "influx_dialog.h"
#include "password_keyring.h"

class QWidget;

namespace norvane {

class ProgramSettings;
class RecordSinks;
class StoreSending;
struct TelemetryState;

// "Send to InfluxDB..." and "Send Live Records to InfluxDB": where to send
// (asked once, then remembered: the password in the keyring, the rest in
// the settings file), the load shown sent as the command-line decoder sends
// the same logs, and live records sent as they arrive. It follows the
// window's loads as one of its sinks.
class InfluxCommands : public QObject, private RecordSink {
    Q_OBJECT
public:
    using Ask = std::function<std::optional<InfluxChoice>(const InfluxChoice& proposed)>;

    // `sinks` are the window's; `window` is the dialog's parent.
    InfluxCommands(TelemetryState& state, RecordSinks& sinks, ProgramSettings& settings,
                   std::function<void(const QString&)> showStatus, QWidget* window);
    ~InfluxCommands() override;

    // The dialog; tests hand in their own answer.
    void setAsk(Ask ask) { ask_ = std::move(ask); }

    // "Send to InfluxDB...": asks where to, then sends every record of the store.
    void SendCommand();
    // "Send Live Records to InfluxDB" turned on or off. Returns whether it
    // is on: turning it on asks where to when that is not known yet, and a
    // cancelled dialog leaves it off.
    bool SetLiveSending(bool on);
    // Esc: a load on its way stops.
    void StopSending();
    bool sendingLoad() const;

signals:
    // Live sending ended by itself: its queue on disk cannot be used.
    void liveSendingChanged(bool on);

private:
    // A new load replaces the records a send of the load shown is reading.
    void loadStarted(const TelemetryState& state, LoadKind kind) override;

    // The remembered choice with its password, or nothing when a part is missing.
    std::optional<InfluxChoice> KnownChoice();
    // Asks, proposing the remembered choice, and remembers the answer.
    std::optional<InfluxChoice> AskChoice();
    std::optional<QString> KnownPassword(const InfluxChoice& choice);
    StoreSending* StartSending(const InfluxChoice& choice, bool live);
    void EndLiveSending(StoreSending* sending);

    TelemetryState& state_;
    RecordSinks& sinks_;
    ProgramSettings& settings_;
    std::function<void(const QString&)> showStatus_;
    Ask ask_;
    PasswordKeyring keyring_;
    std::map<QString, QString> sessionPasswords_;  // by user@url, for this run only
    LoadLog shown_;                                // the inputs of the load shown
    QPointer<StoreSending> load_;
    QPointer<StoreSending> live_;
};

}  // namespace norvane
