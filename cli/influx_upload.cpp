#include "cli/influx_upload.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace norvane {
namespace {

std::string Environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

void Say(const std::string& text) { std::fprintf(stderr, "norvane-decode: %s\n", text.c_str()); }

}  // namespace

InfluxUpload::InfluxUpload(const TelemetryState& state, const std::string& url, const std::string& database,
                           bool live, std::string recordPath)
    : url_(url), database_(database), recordPath_(std::move(recordPath))
{
    InfluxTarget target{url, database, Environment("INFLUX_USERNAME"), Environment("INFLUX_PASSWORD")};
    // A refusal for good ends live input as a stop signal does (the program
    // takes SIGTERM as that while it sends), rather than at the next frame.
    const auto endLiveInput = [live] {
        if (live)
            std::raise(SIGTERM);
    };
    sink_ = std::make_unique<InfluxSink>(state, std::move(target), live, Say, endLiveInput);
}

std::string InfluxUpload::refusal() const
{
    const InfluxSender& sender = sink_->sender();
    return sender.refused() ? sender.problem() : std::string();
}

int InfluxUpload::finish(int decodeStatus)
{
    InfluxSender& sender = sink_->sender();
    sender.finish();
    const InfluxSender::Counts counts = sender.counts();
    const std::string written = std::to_string(counts.written);
    const std::string handed = std::to_string(counts.handed);
    if (counts.notSent > 0) {
        std::string how = recordPath_.empty()
                              ? "a run with --record FILE keeps every frame, to send it later"
                              : "send the recording later: norvane-decode --influx-url " + url_ + " --influx-db " +
                                    database_ + " " + recordPath_;
        Say(std::to_string(counts.notSent) + " records were not sent: more than " +
            std::to_string(InfluxSender::kMostWaitingLive) + " waited for the server; " + how);
    }
    if (counts.written != counts.handed || sender.refused()) {
        Say(written + " of " + handed + " records written");
        return 1;
    }
    if (counts.handed > 0 || decodeStatus == 0)
        Say(written + " records written to database \"" + database_ + "\" at " + url_);
    return decodeStatus;
}

}  // namespace norvane
