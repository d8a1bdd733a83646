#pragma once

#include <cstdint>
#include <string>

#include "decoder/record_sink.h"
#include "decoder/telemetry_state.h"
#include "output/influx_line.h"

namespace norvane {

// The records of a load as points, alike for every destination of the line
// protocol: each input names who heard its records and starts the same-time
// offsets again, except when each beacon is counted once, which makes the
// load one count (its records come from all its inputs).
class InfluxPoints {
public:
    explicit InfluxPoints(const TelemetryState& state) : writer_(state) {}

    void loadStarted();
    void inputStarted(const TelemetryState& state, const InputStart& input);
    // Appends the points of records first..last of the store.
    void append(std::string& out, const TelemetryState& state, std::int32_t first, std::int32_t last);

private:
    InfluxLineWriter writer_;
    std::string sourceName_;
};

}  // namespace norvane
