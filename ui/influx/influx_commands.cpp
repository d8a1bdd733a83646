#include "influx_commands.h"

#include <QWidget>

#include "store_sending.h"

namespace norvane {
namespace {

QString PasswordKey(const InfluxChoice& choice) { return choice.user + QLatin1Char('@') + choice.url; }

InfluxTarget TargetOf(const InfluxChoice& choice)
{
    // The window asks for the user and password in its dialog, not in the environment.
    return {choice.url.toStdString(), choice.database.toStdString(), choice.user.toStdString(),
            choice.password.toStdString(), "in \"Send to InfluxDB...\" choose"};
}

}  // namespace

InfluxCommands::InfluxCommands(TelemetryState& state, const QString& configDir,
                               std::function<void(const QString&)> showStatus, QWidget* window)
    : QObject(window), state_(state), settings_(configDir), showStatus_(std::move(showStatus))
{
    setObjectName(QStringLiteral("influxCommands"));
    ask_ = [window](const InfluxChoice& proposed) { return InfluxDialog::Ask(proposed, window); };
}

InfluxCommands::~InfluxCommands()
{
    // Children go after this: their senders must not tell a window that is gone.
    for (StoreSending* sending : findChildren<StoreSending*>())
        sending->disconnect(this);
}

std::optional<QString> InfluxCommands::KnownPassword(const InfluxChoice& choice)
{
    if (choice.user.isEmpty())
        return QString();
    const QString key = PasswordKey(choice);
    if (const auto found = sessionPasswords_.find(key); found != sessionPasswords_.end())
        return found->second;
    std::optional<QString> kept = keyring_.read(key);
    if (kept)
        sessionPasswords_[key] = *kept;
    return kept;
}

std::optional<InfluxChoice> InfluxCommands::KnownChoice()
{
    const RememberedInflux remembered = settings_.influx();
    InfluxChoice choice{remembered.url, remembered.database, remembered.user, QString()};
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
    if (!proposed.url.isEmpty())
        proposed.password = KnownPassword(proposed).value_or(QString());
    std::optional<InfluxChoice> chosen = ask_(proposed);
    if (!chosen)
        return std::nullopt;
    settings_.setInflux({chosen->url, chosen->database, chosen->user});
    if (!chosen->user.isEmpty()) {
        sessionPasswords_[PasswordKey(*chosen)] = chosen->password;
        keyring_.write(PasswordKey(*chosen), chosen->password);
    }
    return chosen;
}

StoreSending* InfluxCommands::StartSending(const InfluxChoice& choice, bool live, std::vector<LoadInput> inputs)
{
    auto* sending = new StoreSending(TargetOf(choice), live ? StoreSending::Kind::Live : StoreSending::Kind::Load,
                                     state_, std::move(inputs), this);
    connect(sending, &StoreSending::statusText, this, [this](const QString& text) { showStatus_(text); });
    connect(sending, &StoreSending::finished, this, [this, sending](bool) {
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
    if (load_)
        load_->stop();
    load_ = StartSending(*choice, false, liveShown_ ? std::vector<LoadInput>{{}} : inputs_);
}

bool InfluxCommands::SetLiveSending(bool on)
{
    if (!on) {
        if (live_) {
            StoreSending* ending = live_;
            live_ = nullptr;  // it ends by itself once what waits is sent
            ending->finish();
        }
        return false;
    }
    if (live_)
        return true;
    std::optional<InfluxChoice> choice = KnownChoice();
    if (!choice)
        choice = AskChoice();
    if (!choice)
        return false;
    live_ = StartSending(*choice, true, {{}});
    // The records of the connection shown so far go too.
    if (liveShown_)
        live_->recordsArrived();
    return true;
}

void InfluxCommands::StopSending()
{
    if (load_)
        load_->stop();
}

bool InfluxCommands::sendingLoad() const { return load_ && !load_->ended(); }

void InfluxCommands::FileLoadStarted()
{
    // The records on their way are about to be replaced.
    StopSending();
    inputs_.clear();
    liveShown_ = false;
}

void InfluxCommands::InputStarts(std::int32_t firstRecord, const std::string& sourceName)
{
    inputs_.push_back({firstRecord, sourceName});
}

void InfluxCommands::LiveLoadStarted()
{
    StopSending();
    inputs_.clear();
    liveShown_ = true;
    if (live_)
        live_->restart();
}

void InfluxCommands::LiveRecordsArrived()
{
    if (live_ && liveShown_)
        live_->recordsArrived();
}

}  // namespace norvane
