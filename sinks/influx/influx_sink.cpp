#include "influx_sink.h"

#include <utility>

namespace norvane {

InfluxSink::InfluxSink(const TelemetryState& state, InfluxTarget target, bool live, InfluxSender::StatusText status,
                       std::function<void()> refused, Loads loads)
    : loads_(loads),
      taking_(loads == Loads::Every),
      points_(state),
      sender_(std::move(target), live, std::move(status), std::move(refused))
{
}

void InfluxSink::loadStarted(const TelemetryState&, LoadKind kind)
{
    taking_ = loads_ == Loads::Every || kind == LoadKind::Live;
    points_.loadStarted();
}

void InfluxSink::inputStarted(const TelemetryState& state, const InputStart& input)
{
    if (taking_)
        points_.inputStarted(state, input);
}

bool InfluxSink::recordsFinal(TelemetryState& state, std::int32_t first, std::int32_t last)
{
    if (!taking_ || first > last)
        return !sender_.refused();
    lines_.clear();
    points_.append(lines_, state, first, last);
    return sender_.add(lines_);
}

SinkStatus InfluxSink::status() const
{
    const InfluxSender::Counts counts = sender_.counts();
    SinkStatus status;
    status.waiting = counts.waiting;
    if (sender_.refused()) {
        status.state = SinkStatus::State::Refused;
        status.reason = sender_.problem();
    } else if (sender_.done()) {
        status.state = SinkStatus::State::Ended;
        status.reason = sender_.problem();
    } else if (counts.unreachable) {
        status.state = SinkStatus::State::Waiting;
    } else if (counts.waiting > 0) {
        status.state = SinkStatus::State::Sending;
    }
    return status;
}

void InfluxSink::stop(std::chrono::steady_clock::time_point) { sender_.stop(); }

}  // namespace norvane
