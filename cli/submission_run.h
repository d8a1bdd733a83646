#pragma once

#include <memory>

#include "cli/submission_options.h"
#include "sinks/submission/frame_submitter.h"
#include "sinks/submission/submission_sink.h"

namespace norvane {

// The command line's frame submission: the submitter and its sink, with
// what they tell on standard error.
class SubmissionRun {
public:
    // Nothing, after saying why on standard error, while the station lacks a
    // setting or the queue cannot be used: decoding goes on without it.
    // `recordPath`: where a live run records its frames ("" for none), named
    // when frames could not be queued.
    static std::unique_ptr<SubmissionRun> Start(const SubmissionOptions& options, std::string recordPath = "");

    RecordSink& sink() { return sink_; }
    // Tries what waits a few more times (at once after a stop of the sinks),
    // then says how it went: what was sent and what waits for the next run.
    void finish();

private:
    SubmissionRun(std::unique_ptr<FrameSubmitter> submitter, std::string recordPath);

    std::unique_ptr<FrameSubmitter> submitter_;
    std::string recordPath_;
    SubmissionSink sink_;
};

}  // namespace norvane
