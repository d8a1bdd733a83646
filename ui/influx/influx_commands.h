#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "influx_dialog.h"
#include "load_points.h"
#include "password_keyring.h"
#include "ui/program_settings.h"

class QWidget;

namespace norvane {

class StoreSending;

// "Send to InfluxDB..." and "Send Live Records to InfluxDB": where to send
// (asked once, then remembered: the password in the keyring, the rest in
// the settings file), the load shown sent as the command-line decoder sends
// the same logs, and live records sent as they arrive.
class InfluxCommands : public QObject {
    Q_OBJECT
public:
    using Ask = std::function<std::optional<InfluxChoice>(const InfluxChoice& proposed)>;

    // `configDir` holds the program's settings file; `window` is the dialog's parent.
    InfluxCommands(TelemetryState& state, const QString& configDir, std::function<void(const QString&)> showStatus,
                   QWidget* window);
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

    // What the window tells of its store.
    void FileLoadStarted();
    void InputStarts(std::int32_t firstRecord, const std::string& sourceName);
    void LiveLoadStarted();
    void LiveRecordsArrived();

signals:
    // Live sending ended by itself (the server refused the points).
    void liveSendingChanged(bool on);

private:
    // The remembered choice with its password, or nothing when a part is missing.
    std::optional<InfluxChoice> KnownChoice();
    // Asks, proposing the remembered choice, and remembers the answer.
    std::optional<InfluxChoice> AskChoice();
    std::optional<QString> KnownPassword(const InfluxChoice& choice);
    StoreSending* StartSending(const InfluxChoice& choice, bool live, std::vector<LoadInput> inputs);

    TelemetryState& state_;
    ProgramSettings settings_;
    std::function<void(const QString&)> showStatus_;
    Ask ask_;
    PasswordKeyring keyring_;
    std::map<QString, QString> sessionPasswords_;  // by user@url, for this run only
    std::vector<LoadInput> inputs_;                // the load shown
    bool liveShown_ = false;
    QPointer<StoreSending> load_;
    QPointer<StoreSending> live_;
};

}  // namespace norvane
