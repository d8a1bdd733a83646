/*
 * Runs the window's InfluxDB commands: a one-off send of the loaded store and a live send of
 * records as they arrive. A choice comes either from the remembered settings, with a password
 * found in memory first and then in the keyring, or from the dialog, which saves it back.
 * StartSending creates a StoreSending child whose finished signal removes its sink and schedules
 * its deletion, while load_ and live_ point at the current senders. The object registers itself
 * and shown_ with the window's record sinks, and on destruction removes them together with every
 * child sender's sink.
 */
#include "influx_commands.h"

#include <QWidget>

#include "store_sending.h"
#include "ui/program_settings.h"

namespace norvane {
namespace {

// Passwords are kept per user and server, so the same user on two URLs has two entries.
QString PasswordKey(const InfluxChoice& choice) { return choice.user + QLatin1Char('@') + choice.url; }

InfluxTarget TargetOf(const InfluxChoice& choice)
{
    // The window asks for the user and password in its dialog, not in the environment.
    return {choice.url.toStdString(), choice.database.toStdString(), choice.user.toStdString(),
            choice.password.toStdString(), "in \"Send to InfluxDB...\" choose"};
}

}  // namespace

InfluxCommands::InfluxCommands(TelemetryState& state, RecordSinks& sinks, ProgramSettings& settings,
                               std::function<void(const QString&)> showStatus, QWidget* window)
    : QObject(window), state_(state), sinks_(sinks), settings_(settings), showStatus_(std::move(showStatus))
{
    setObjectName(QStringLiteral("influxCommands"));
    // The dialog call is held in a function member that is bound to the window at construction.
    ask_ = [window](const InfluxChoice& proposed) { return InfluxDialog::Ask(proposed, window); };
    // shown_ collects the records of the connection shown; it is handed to every sender and to the
    // live catch-up.
    sinks_.add(shown_);
    sinks_.add(*this);
}

InfluxCommands::~InfluxCommands()
{
    sinks_.remove(shown_);
    sinks_.remove(*this);
    // Children go after this: they must leave the window's sinks, and their
    // senders must not tell a window that is gone.
    for (StoreSending* sending : findChildren<StoreSending*>()) {
        // findChildren also finds senders whose deleteLater is still pending. disconnect(this)
        // keeps their statusText and finished handlers from running against this object.
        sinks_.remove(sending->sink());
        sending->disconnect(this);
    }
}

std::optional<QString> InfluxCommands::KnownPassword(const InfluxChoice& choice)
{
    // Without a user no password is needed. An empty string, not nullopt, is returned so that
    // KnownChoice still succeeds.
    if (choice.user.isEmpty())
        return QString();
    const QString key = PasswordKey(choice);
    if (const auto found = sessionPasswords_.find(key); found != sessionPasswords_.end())
        return found->second;
    // Only a keyring hit is cached, so a miss asks the keyring again the next time.
    std::optional<QString> kept = keyring_.read(key);
    if (kept)
        sessionPasswords_[key] = *kept;
    return kept;
}

std::optional<InfluxChoice> InfluxCommands::KnownChoice()
{
    const RememberedInflux remembered = settings_.influx();
    InfluxChoice choice{remembered.url, remembered.database, remembered.user, QString()};
    // A remembered choice counts only with a valid URL, a database and, for a named user, a known
    // password; otherwise SetLiveSending falls back to the dialog.
    if (!IsInfluxUrl(choice.url.toStdString()) || choice.database.isEmpty())
        return std::nullopt;
    const std::optional<QString> password = KnownPassword(choice);
    if (!password)
        return std::nullopt;
    choice.password = *password;
    return choice;
}

std::optional<InfluxChoice> InfluxCommands::AskChoice()
{
    const RememberedInflux remembered = settings_.influx();
    InfluxChoice proposed{remembered.url, remembered.database, remembered.user, QString()};
    // With no remembered URL no password is looked up, and the dialog gets an empty one.
    if (!proposed.url.isEmpty())
        proposed.password = KnownPassword(proposed).value_or(QString());
    std::optional<InfluxChoice> chosen = ask_(proposed);
    if (!chosen)
        return std::nullopt;
    // The password never goes to the settings. For a named user it goes to the session cache and
    // the keyring.
    settings_.setInflux({chosen->url, chosen->database, chosen->user});
    if (!chosen->user.isEmpty()) {
        sessionPasswords_[PasswordKey(*chosen)] = chosen->password;
        keyring_.write(PasswordKey(*chosen), chosen->password);
    }
    return chosen;
}

StoreSending* InfluxCommands::StartSending(const InfluxChoice& choice, bool live)
{
    auto* sending = new StoreSending(TargetOf(choice), live ? StoreSending::Kind::Live : StoreSending::Kind::Load,
                                     state_, shown_, this);
    connect(sending, &StoreSending::statusText, this, [this](const QString& text) { showStatus_(text); });
    // Whatever the outcome, a finished sender leaves the sinks, and if it was the live one the
    // window learns that live sending is off. deleteLater is used because the sender is still
    // emitting the signal.
    connect(sending, &StoreSending::finished, this, [this, sending](bool) {
        sinks_.remove(sending->sink());
        if (sending == live_) {
            live_ = nullptr;
            emit liveSendingChanged(false);
        }
        sending->deleteLater();
    });
    return sending;
}

void InfluxCommands::SendCommand()
{
    const std::optional<InfluxChoice> choice = AskChoice();
    if (!choice)
        return;
    // A new send stops the load send already running, and load_ is then pointed at the new sender.
    if (load_)
        load_->stop();
    load_ = StartSending(*choice, false);
}

// Returns the resulting state: false when switched off, when no choice is found or when the dialog
// is cancelled; true when live sending is on.
bool InfluxCommands::SetLiveSending(bool on)
{
    if (!on) {
        if (live_)
            EndLiveSending(live_);
        return false;
    }
    if (live_)
        return true;
    // The remembered choice is tried first, so switching live sending on asks only when nothing
    // usable is remembered.
    std::optional<InfluxChoice> choice = KnownChoice();
    if (!choice)
        choice = AskChoice();
    if (!choice)
        return false;
    live_ = StartSending(*choice, true);
    // The records of the connection shown so far go too.
    live_->catchUp(shown_);
    // Only from this point does the live sender receive new records through the window's sinks.
    sinks_.add(live_->sink());
    return true;
}

void InfluxCommands::EndLiveSending(StoreSending* sending)
{
    // It ends by itself once what waits is sent; the records of later
    // connections are not its own.
    live_ = nullptr;
    // Because live_ is cleared before finish, the finished handler no longer sees this sender as
    // live_ and emits no liveSendingChanged, and SetLiveSending can start a new sender at once.
    sinks_.remove(sending->sink());
    sending->finish();
}

void InfluxCommands::StopSending()
{
    if (load_)
        load_->stop();
}

// A load counts as sending until its sender reports ended, even before its finished signal is
// handled.
bool InfluxCommands::sendingLoad() const { return load_ && !load_->ended(); }

// Loading a new store stops a send of the previous one.
void InfluxCommands::loadStarted(const TelemetryState&, LoadKind) { StopSending(); }

}  // namespace norvane
