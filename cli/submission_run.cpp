/*
 * Starts and ends the optional submission of decoded frames to SatNOGS DB for the command line.
 * Start checks the station settings, then a state folder for the queue, then opens a
 * FrameSubmitter in that folder. Any failure is told on standard error and gives no run, so
 * decoding goes on without submission. finish first hands on what the sink still holds, then
 * finishes the submitter and tells each nonzero count of beacons left out, refused, damaged or not
 * queued.
 */
#include "cli/submission_run.h"

#include <cstdio>

#include "sinks/state_folder.h"
#include "sinks/submission/submission_queue.h"

namespace norvane {
namespace {

// Every message carries the program's name in front, so it stands apart from other output on
// standard error.
void Say(const std::string& text) { std::fprintf(stderr, "norvane-decode: %s\n", text.c_str()); }

}  // namespace

std::unique_ptr<SubmissionRun> SubmissionRun::Start(const SubmissionOptions& options, std::string recordPath)
{
    const std::string missing = MissingStationSettings(options.station);
    if (!missing.empty()) {
        Say("submission to SatNOGS DB is off until these are set: " + missing);
        return nullptr;
    }
    const std::optional<std::string> dir = StateFolder();
    if (!dir) {
        Say("submission to SatNOGS DB is off: no folder for its queue (XDG_STATE_HOME or HOME)");
        return nullptr;
    }
    std::string problem;
    // Say is handed to the submitter too, so its own messages carry the same prefix.
    std::unique_ptr<FrameSubmitter> submitter = FrameSubmitter::Open(options.station, *dir, Say, problem);
    if (!submitter) {
        Say("submission to SatNOGS DB is off: " + problem);
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot reach it; new is called here, inside
    // the class.
    return std::unique_ptr<SubmissionRun>(new SubmissionRun(std::move(submitter), std::move(recordPath)));
}

// sink_ is declared after submitter_, so it is built after it and can bind to *submitter_; it is
// also destroyed first. Putting sink_ before submitter_ would bind the sink through a pointer not
// yet set.
SubmissionRun::SubmissionRun(std::unique_ptr<FrameSubmitter> submitter, std::string recordPath)
    : submitter_(std::move(submitter)), recordPath_(std::move(recordPath)), sink_(*submitter_)
{
}

void SubmissionRun::finish()
{
    // Pending beacons go to the submitter before it finishes, so they are handled in this run and
    // not lost.
    sink_.submitPending();
    // These counts are of beacons the sink held back itself; none of them ever reached the
    // submitter.
    const SubmissionSink::Counts tapped = sink_.counts();
    if (tapped.untimed > 0)
        Say("SatNOGS DB: " + std::to_string(tapped.untimed) + " beacons without a receive time not submitted");
    if (tapped.outOfRange > 0)
        Say("SatNOGS DB: " + std::to_string(tapped.outOfRange) +
            " beacons stamped before 2000 or after tomorrow not submitted (a clock that was wrong)");
    if (tapped.notOwn > 0)
        Say("SatNOGS DB: " + std::to_string(tapped.notOwn) +
            " beacons of frame exports and network answers not submitted (heard by other stations)");
    // The submitter's counts come only from its finish, so they must be read after the sink's last
    // beacons were passed to it.
    const FrameSubmitter::Counts counts = submitter_->finish();
    if (counts.copies > 0)
        Say("SatNOGS DB: " + std::to_string(counts.copies) + " copies of beacons submitted within 10 minutes left out");
    // The hint depends on whether frames were recorded: with a record file, the user gets the
    // command that resubmits it; without one, they learn that --record would have kept the frames.
    if (counts.notQueued > 0)
        Say(std::to_string(counts.notQueued) + " beacons not queued while the queue could not be written" +
            (recordPath_.empty() ? std::string("; a run with --record FILE keeps every frame, to submit it later")
                                 : "; norvane-decode --submit " + recordPath_ + " sends them"));
    if (counts.damaged > 0)
        Say("SatNOGS DB: " + std::to_string(counts.damaged) + " damaged lines of the queue set aside in " +
            submitter_->queueDir() + "/refused, not posted");
    if (counts.refused > 0)
        Say("SatNOGS DB: " + std::to_string(counts.refused) + " frames refused, set aside in " +
            submitter_->queueDir() + "/refused");
    if (counts.unanswered > 0)
        Say("SatNOGS DB: " + std::to_string(counts.unanswered) + " frames unanswered twice set aside in " +
            submitter_->queueDir() + "/unanswered; moved to " + submitter_->queueDir() +
            "/resend, they are tried once more");
}

}  // namespace norvane
