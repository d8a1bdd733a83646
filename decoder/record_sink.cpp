/*
 * Fans each sink event out to a list of sinks held by pointer, in the order they were added. A
 * second list holds those that take beacon frames, so that beaconTaken reaches only them.
 */
#include "record_sink.h"

#include <algorithm>

namespace norvane {

void RecordSinks::add(RecordSink& sink)
{
    // A sink added twice stays in the list once, so it never hears an event twice.
    if (std::find(sinks_.begin(), sinks_.end(), &sink) != sinks_.end())
        return;
    sinks_.push_back(&sink);
    // takesBeacons is asked only here, when the sink is added.
    if (sink.takesBeacons())
        beaconSinks_.push_back(&sink);
}

void RecordSinks::remove(RecordSink& sink)
{
    std::erase(sinks_, &sink);
    std::erase(beaconSinks_, &sink);
}

void RecordSinks::loadStarted(const TelemetryState& state, LoadKind kind)
{
    for (RecordSink* sink : sinks_)
        sink->loadStarted(state, kind);
}

void RecordSinks::inputStarted(const TelemetryState& state, const InputStart& input)
{
    for (RecordSink* sink : sinks_)
        sink->inputStarted(state, input);
}

void RecordSinks::beaconTaken(const TelemetryState& state)
{
    for (RecordSink* sink : beaconSinks_)
        sink->beaconTaken(state);
}

bool RecordSinks::recordsFinal(TelemetryState& state, std::int32_t first, std::int32_t last)
{
    bool ok = true;
    // The sink is called before the && so that one failure never skips the sinks after it.
    for (RecordSink* sink : sinks_)
        ok = sink->recordsFinal(state, first, last) && ok;
    return ok;
}

bool RecordSinks::loadEnded(TelemetryState& state)
{
    bool ok = true;
    for (RecordSink* sink : sinks_)
        ok = sink->loadEnded(state) && ok;
    return ok;
}

bool RecordSinks::namesWhoHeard() const
{
    return std::any_of(sinks_.begin(), sinks_.end(), [](const RecordSink* sink) { return sink->namesWhoHeard(); });
}

void RecordSinks::stop(std::chrono::steady_clock::time_point deadline)
{
    for (RecordSink* sink : sinks_)
        sink->stop(deadline);
}

}  // namespace norvane
