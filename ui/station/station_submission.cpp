#include "station_submission.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <QWidget>

#include "live/sids_beacon_tap.h"
#include "live/sids_queue.h"
#include "live/sids_submitter.h"
#include "station_dialog.h"

namespace norvane {
namespace {

// How long the end of the program waits for submitters still trying to send
// what waits; the rest stays in the queue on disk for the next run.
constexpr std::chrono::seconds kLongestWaitAtExit{2};

// Submitters finishing on threads of their own, so that a server that does
// not answer never holds up the window.
struct Finishing {
    std::mutex mutex;
    std::condition_variable done;
    int running = 0;
};

Finishing& Finishers()
{
    static Finishing* finishing = new Finishing;  // outlives every thread that may still use it
    return *finishing;
}

void FinishInBackground(std::unique_ptr<SidsSubmitter> submitter, std::unique_ptr<SidsBeaconTap> tap)
{
    Finishing& finishing = Finishers();
    {
        std::lock_guard lock(finishing.mutex);
        ++finishing.running;
    }
    std::thread([submitter = std::move(submitter), tap = std::move(tap), &finishing]() mutable {
        tap->submitPending();
        submitter->finish();
        tap.reset();
        submitter.reset();
        std::lock_guard lock(finishing.mutex);
        --finishing.running;
        finishing.done.notify_all();
    }).detach();
}

// What the station lacks, in the words of the dialog (whose note says that 0,0
// is no position); short enough for the status line with all three missing.
QString MissingInWindowWords(const SidsStation& station)
{
    QString missing = QString::fromStdString(MissingSidsSettings(station));
    missing.replace(QStringLiteral("--callsign"), QStringLiteral("callsign"));
    missing.replace(QStringLiteral("--latitude and --longitude (not 0,0)"), QStringLiteral("position"));
    missing.replace(QStringLiteral("--norad"), QStringLiteral("NORAD ID"));
    return missing;
}

}  // namespace

// The submitter's texts come from its sending thread; they reach the window
// through its event loop, and never once the window is gone.
struct StationSubmission::StatusRelay {
    std::mutex mutex;
    StationSubmission* target = nullptr;

    void tell(const std::string& text)
    {
        std::lock_guard lock(mutex);
        if (!target)
            return;
        StationSubmission* to = target;
        QMetaObject::invokeMethod(
            to, [to, text = QString::fromStdString(text)] { to->ShowSubmitterText(text); }, Qt::QueuedConnection);
    }
};

StationSubmission::StationSubmission(const TelemetryState& state, WindowOps& window, LiveView& view,
                                     const QString& configDir, QWidget* parent)
    : QObject(parent), WindowOpsRelay(window), state_(state), view_(view), settings_(configDir),
      relay_(std::make_shared<StatusRelay>())
{
    setObjectName(QStringLiteral("stationSubmission"));
    relay_->target = this;
    ask_ = [this](const SidsStation& proposed) {
        return StationDialog::Ask(proposed, qobject_cast<QWidget*>(this->parent()));
    };
    on_ = rememberedOn();
}

StationSubmission::~StationSubmission()
{
    {
        std::lock_guard lock(relay_->mutex);
        relay_->target = nullptr;
    }
    if (submitter_)
        FinishInBackground(std::move(submitter_), std::move(tap_));
    Finishing& finishing = Finishers();
    std::unique_lock lock(finishing.mutex);
    finishing.done.wait_for(lock, kLongestWaitAtExit, [&] { return finishing.running == 0; });
}

bool StationSubmission::rememberedOn() const
{
    return settings_.submitFrames() && MissingSidsSettings(settings_.station()).empty();
}

void StationSubmission::StationSettingsCommand()
{
    const std::optional<SidsStation> chosen = ask_(settings_.station());
    if (!chosen)
        return;
    const bool changed = submitter_ && (chosen->callsign != settings_.station().callsign ||
                                        chosen->latitude != settings_.station().latitude ||
                                        chosen->longitude != settings_.station().longitude ||
                                        chosen->noradId != settings_.station().noradId ||
                                        chosen->url != settings_.station().url);
    settings_.setStation(*chosen);
    // Frames queued so far keep the station they were received with; new
    // ones take the new settings.
    if (changed) {
        Finish();
        Open();
    }
    if (on_ && !MissingSidsSettings(*chosen).empty()) {
        SetSubmitting(false);
        view_.SetStatusText(QStringLiteral("SatNOGS DB off: Station Settings lack ") + MissingInWindowWords(*chosen));
    }
}

bool StationSubmission::SetSubmitting(bool on)
{
    if (on && !MissingSidsSettings(settings_.station()).empty()) {
        if (const std::optional<SidsStation> chosen = ask_(settings_.station()))
            settings_.setStation(*chosen);
        const SidsStation station = settings_.station();
        if (!MissingSidsSettings(station).empty()) {
            view_.SetStatusText(QStringLiteral("SatNOGS DB off: Station Settings lack ") + MissingInWindowWords(station));
            on = false;
        }
    }
    on_ = on;
    settings_.setSubmitFrames(on);
    if (on_ && connectionActive_)
        Open();
    else if (!on_)
        Finish();
    return on_;
}

void StationSubmission::SetConnectionActive(bool active)
{
    connectionActive_ = active;
    if (active && on_)
        Open();
    else if (!active)
        Finish();
}

void StationSubmission::Open()
{
    if (submitter_)
        return;
    const std::optional<std::string> dir = DefaultSidsQueueDir();
    if (!dir) {
        ShowSubmitterText(QStringLiteral("Submission to SatNOGS DB is off: no folder for its queue "
                                         "(XDG_STATE_HOME or HOME)"));
        return;
    }
    std::string problem;
    submitter_ = SidsSubmitter::Open(
        settings_.station(), *dir, [relay = relay_](const std::string& text) { relay->tell(text); }, problem);
    if (!submitter_) {
        ShowSubmitterText(QStringLiteral("Submission to SatNOGS DB is off: ") + QString::fromStdString(problem));
        return;
    }
    tap_ = std::make_unique<SidsBeaconTap>(window_, state_, *submitter_);
    submitterText_.clear();
}

void StationSubmission::Finish()
{
    if (submitter_)
        FinishInBackground(std::move(submitter_), std::move(tap_));
}

void StationSubmission::AddFrameLogLine(int frameLength, const std::string& frameHex)
{
    if (tap_)
        tap_->AddFrameLogLine(frameLength, frameHex);
    else
        window_.AddFrameLogLine(frameLength, frameHex);
}

// The records of the frames kept are out: they go to the queue.
void StationSubmission::ShowNewRecords()
{
    view_.ShowNewRecords();
    if (tap_)
        tap_->submitPending();
}

void StationSubmission::SetStatusText(const QString& text)
{
    if (tap_)
        tap_->submitPending();
    connectionText_ = text;
    ShowStatus();
}

void StationSubmission::ShowSubmitterText(const QString& text)
{
    submitterText_ = text;
    ShowStatus();
    // The last word of a finished submitter is shown once; the connection's
    // next texts stand alone again.
    if (!submitter_)
        submitterText_.clear();
}

void StationSubmission::ShowStatus()
{
    if (submitterText_.isEmpty())
        view_.SetStatusText(connectionText_);
    else if (connectionText_.isEmpty())
        view_.SetStatusText(submitterText_);
    else
        view_.SetStatusText(connectionText_ + QStringLiteral("; ") + submitterText_);
}

}  // namespace norvane
