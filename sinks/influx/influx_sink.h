#pragma once

#include <string>

#include "decoder/record_sink.h"
#include "influx_points.h"
#include "influx_sender.h"

namespace norvane {

// The records of a load sent to an InfluxDB server as points, through a
// sender of its own whose queue on disk takes them as they become final. The
// command line and "Send to InfluxDB..." send every load they are given; the
// window's live sending takes only the loads of connections
// (Loads::LiveOnly) and lets the files opened meanwhile pass. A server that
// fails never fails the load: the points wait in the queue.
class InfluxSink : public RecordSink {
public:
    enum class Loads { Every, LiveOnly };

    // `status` and `queueDir` mean what they mean to InfluxSender.
    InfluxSink(const TelemetryState& state, InfluxTarget target, InfluxSender::StatusText status,
               const std::string& queueDir, Loads loads = Loads::Every);

    void loadStarted(const TelemetryState& state, LoadKind kind) override;
    void inputStarted(const TelemetryState& state, const InputStart& input) override;
    bool recordsFinal(TelemetryState& state, std::int32_t first, std::int32_t last) override;
    // Who heard a beacon is a tag of its point.
    bool namesWhoHeard() const override { return true; }
    SinkStatus status() const override;
    void stop(std::chrono::steady_clock::time_point deadline) override;

    InfluxSender& sender() { return sender_; }
    const InfluxSender& sender() const { return sender_; }

private:
    const Loads loads_;
    bool taking_;
    InfluxPoints points_;
    std::string lines_;
    InfluxSender sender_;
};

}  // namespace norvane
