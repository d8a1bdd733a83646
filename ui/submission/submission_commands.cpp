#include "submission_commands.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include <QWidget>

#include "decoder/record_sink.h"
#include "sinks/state_folder.h"
#include "sinks/submission/frame_submitter.h"
#include "sinks/submission/submission_queue.h"
#include "sinks/submission/submission_sink.h"
#include "station_dialog.h"
#include "ui/program_settings.h"

namespace norvane {
namespace {

// How long the end of the program gives submitters still trying to send
// what waits; the rest stays in the queue on disk for the next run.
constexpr std::chrono::seconds kLongestWaitAtExit{2};

}  // namespace

// Submitters finishing on threads of their own, so that a server that does
// not answer never holds up the window; the end of the program stops them.
struct SubmissionCommands::Finishing {
    std::mutex mutex;
    std::condition_variable done;
    std::vector<FrameSubmitter*> running;

    void start(std::shared_ptr<Finishing> self, std::unique_ptr<FrameSubmitter> submitter,
               std::unique_ptr<SubmissionSink> sink)
    {
        {
            std::lock_guard lock(mutex);
            running.push_back(submitter.get());
        }
        std::thread([self = std::move(self), submitter = std::move(submitter), sink = std::move(sink)]() mutable {
            sink->submitPending();
            submitter->finish();
            std::lock_guard lock(self->mutex);
            self->running.erase(std::find(self->running.begin(), self->running.end(), submitter.get()));
            sink.reset();
            submitter.reset();
            self->done.notify_all();
        }).detach();
    }

    // Stops every submitter still finishing by `deadline`, and waits for them a little longer.
    void stopAll(std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock lock(mutex);
        for (FrameSubmitter* submitter : running)
            submitter->requestStop(deadline);
        done.wait_until(lock, deadline + std::chrono::milliseconds(500), [&] { return running.empty(); });
    }
};

namespace {

// What the station lacks, in the words of the dialog (whose note says that 0,0
// is no position); short enough for the status line with all three missing.
QString MissingInWindowWords(const SubmissionStation& station)
{
    QString missing = QString::fromStdString(MissingStationSettings(station));
    missing.replace(QStringLiteral("--callsign"), QStringLiteral("callsign"));
    missing.replace(QStringLiteral("--latitude and --longitude (not 0,0)"), QStringLiteral("position"));
    missing.replace(QStringLiteral("--norad"), QStringLiteral("NORAD ID"));
    return missing;
}

}  // namespace

// The submitter's texts come from its sending thread; they reach the window
// through its event loop, and never once the commands are gone.
struct SubmissionCommands::StatusRelay {
    std::mutex mutex;
    SubmissionCommands* target = nullptr;

    void tell(const std::string& text)
    {
        std::lock_guard lock(mutex);
        if (!target)
            return;
        SubmissionCommands* to = target;
        QMetaObject::invokeMethod(
            to, [to, text = QString::fromStdString(text)] { emit to->submitterText(text); }, Qt::QueuedConnection);
    }
};

SubmissionCommands::SubmissionCommands(RecordSinks& sinks, ProgramSettings& settings,
                                       std::function<void(const QString&)> showStatus, QWidget* window)
    : QObject(window),
      sinks_(sinks),
      settings_(settings),
      showStatus_(std::move(showStatus)),
      relay_(std::make_shared<StatusRelay>()),
      finishing_(std::make_shared<Finishing>())
{
    setObjectName(QStringLiteral("submissionCommands"));
    relay_->target = this;
    ask_ = [window](const SubmissionStation& proposed) { return StationDialog::Ask(proposed, window); };
    on_ = rememberedOn();
}

SubmissionCommands::~SubmissionCommands()
{
    {
        std::lock_guard lock(relay_->mutex);
        relay_->target = nullptr;
    }
    Finish();
    finishing_->stopAll(std::chrono::steady_clock::now() + kLongestWaitAtExit);
}

bool SubmissionCommands::rememberedOn() const
{
    return settings_.submitFrames() && MissingStationSettings(settings_.station()).empty();
}

void SubmissionCommands::StationSettingsCommand()
{
    const std::optional<SubmissionStation> chosen = ask_(settings_.station());
    if (!chosen)
        return;
    const SubmissionStation before = settings_.station();
    const bool changed = submitter_ && (chosen->callsign != before.callsign || chosen->latitude != before.latitude ||
                                        chosen->longitude != before.longitude || chosen->noradId != before.noradId ||
                                        chosen->url != before.url);
    settings_.setStation(*chosen);
    // Frames queued so far keep the station they were received with; new
    // ones take the new settings.
    if (changed) {
        Finish();
        Open();
    }
    if (on_ && !MissingStationSettings(*chosen).empty()) {
        SetSubmitting(false);
        showStatus_(QStringLiteral("SatNOGS DB off: Station Settings lack ") + MissingInWindowWords(*chosen));
    }
}

bool SubmissionCommands::SetSubmitting(bool on)
{
    if (on && !MissingStationSettings(settings_.station()).empty()) {
        if (const std::optional<SubmissionStation> chosen = ask_(settings_.station()))
            settings_.setStation(*chosen);
        const SubmissionStation station = settings_.station();
        if (!MissingStationSettings(station).empty()) {
            showStatus_(QStringLiteral("SatNOGS DB off: Station Settings lack ") + MissingInWindowWords(station));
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

void SubmissionCommands::SetConnectionActive(bool active)
{
    connectionActive_ = active;
    if (active && on_)
        Open();
    else if (!active)
        Finish();
}

void SubmissionCommands::Open()
{
    if (submitter_)
        return;
    const std::optional<std::string> dir = StateFolder();
    if (!dir) {
        emit submitterText(QStringLiteral("Submission to SatNOGS DB is off: no folder for its queue "
                                          "(XDG_STATE_HOME or HOME)"));
        return;
    }
    std::string problem;
    submitter_ = FrameSubmitter::Open(
        settings_.station(), *dir, [relay = relay_](const std::string& text) { relay->tell(text); }, problem);
    if (!submitter_) {
        emit submitterText(QStringLiteral("Submission to SatNOGS DB is off: ") + QString::fromStdString(problem));
        return;
    }
    sink_ = std::make_unique<SubmissionSink>(*submitter_);
    sinks_.add(*sink_);
}

void SubmissionCommands::Finish()
{
    if (!submitter_)
        return;
    sinks_.remove(*sink_);
    finishing_->start(finishing_, std::move(submitter_), std::move(sink_));
}

}  // namespace norvane
