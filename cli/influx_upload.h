#pragma once

#include <memory>
#include <string>

#include "cli/influx_credentials.h"
#include "sinks/influx/influx_sink.h"

namespace norvane {

// The command line's sending of points: the sink, with the user and password
// as ReadInfluxCredentials found them (never from the command line, where
// every user of the machine could read them), its queue in the state folder
// (StateFolder), and its messages on standard error.
class InfluxUpload {
public:
    // `recordPath`: where a live run records its frames, "" for none; the
    // way to send what could not be queued names it.
    InfluxUpload(const TelemetryState& state, const std::string& url, const std::string& database,
                 const InfluxCredentials& credentials, bool live, std::string recordPath);

    RecordSink& sink() { return *sink_; }
    // Sends what waits (once the sink was stopped: nothing more), tells what
    // was sent and what waits for the next run, and gives the exit status:
    // `decodeStatus` when every point was delivered or the input was live,
    // else 1.
    int finish(int decodeStatus);
    // Why no point can be queued ("" while they can): the load goes on without them.
    std::string refusal() const;

private:
    std::string url_;
    std::string database_;
    bool live_;
    std::string recordPath_;
    std::unique_ptr<InfluxSink> sink_;
};

}  // namespace norvane
