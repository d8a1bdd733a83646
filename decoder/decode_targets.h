#pragma once

#include "record_sink.h"
#include "telemetry_state.h"
#include "window_ops.h"

namespace norvane {

// Whom the reader path tells what it decodes: the window's operations, and
// the load's sinks of each beacon frame taken. Two pointers, passed by value.
class DecodeTargets {
public:
    // A reader given the window alone tells no sink.
    DecodeTargets(WindowOps& window) : window_(&window) {}  // NOLINT(google-explicit-constructor)
    DecodeTargets(WindowOps& window, RecordSinks& sinks) : window_(&window), sinks_(&sinks) {}

    WindowOps& window() const { return *window_; }
    void beaconTaken(const TelemetryState& state) const
    {
        if (sinks_ && sinks_->takesBeacons())
            sinks_->beaconTaken(state);
    }

private:
    WindowOps* window_;
    RecordSinks* sinks_ = nullptr;
};

}  // namespace norvane
