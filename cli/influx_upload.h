#pragma once

#include <memory>
#include <string>

#include "sinks/influx/influx_sink.h"

namespace norvane {

// The command line's sending of points: the sink, with the user and password
// taken from INFLUX_USERNAME and INFLUX_PASSWORD (never from the command
// line, where every user of the machine could read them), and its messages
// on standard error.
class InfluxUpload {
public:
    // `recordPath`: where a live run records its frames, "" for none; the
    // way to send what could not be sent names it. Expects the stop signals
    // to be installed (StopSignal::Install) when `live`.
    InfluxUpload(const TelemetryState& state, const std::string& url, const std::string& database, bool live,
                 std::string recordPath);

    RecordSink& sink() { return *sink_; }
    // Sends what is waiting, tells how it went, and gives the exit status:
    // `decodeStatus` when the server took every point, else 1.
    int finish(int decodeStatus);
    // Why the points can no longer be sent ("" while they can).
    std::string refusal() const;

private:
    std::string url_;
    std::string database_;
    std::string recordPath_;
    std::unique_ptr<InfluxSink> sink_;
};

}  // namespace norvane
