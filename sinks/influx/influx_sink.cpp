/*
 * Turns the records a load makes final into line protocol and hands it to a sender with its own
 * disk queue, deciding per load whether that load is taken at all. recordsFinal always reports
 * success, so a server that fails never fails the load. status() reads the sender's counts and
 * folds them into one sink state.
 */
#include "influx_sink.h"

#include <utility>

namespace norvane {

InfluxSink::InfluxSink(const TelemetryState& state, InfluxTarget target, InfluxSender::StatusText status,
                       const std::string& queueDir, Loads loads)
    : loads_(loads), taking_(loads == Loads::Every), points_(state), sender_(std::move(target), std::move(status), queueDir)
{
}

void InfluxSink::loadStarted(const TelemetryState&, LoadKind kind)
{
    // Set again at each load: with LiveOnly, a file opened between connections turns taking off
    // until the next live load turns it back on.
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
        return true;
    // The buffer is kept between calls to reuse its memory; it is cleared first so that only this
    // range's points are added.
    lines_.clear();
    points_.append(lines_, state, first, last);
    sender_.add(lines_);
    return true;
}

SinkStatus InfluxSink::status() const
{
    const InfluxSender::Counts counts = sender_.counts();
    SinkStatus status;
    status.waiting = counts.waiting;
    // Checked in this order: a refusal or an unusable queue outranks an ended sender, and
    // unreachable outranks points that are still waiting.
    if (counts.paused || !sender_.queueUsable()) {
        status.state = SinkStatus::State::Refused;
        status.reason = sender_.problem();
    } else if (sender_.done()) {
        status.state = SinkStatus::State::Ended;
    } else if (counts.unreachable) {
        status.state = SinkStatus::State::Waiting;
    } else if (counts.waiting > 0) {
        status.state = SinkStatus::State::Sending;
    }
    return status;
}

void InfluxSink::stop(std::chrono::steady_clock::time_point deadline) { sender_.stop(deadline); }

}  // namespace norvane
