#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/telemetry_state.h"
#include "output/influx_line.h"

namespace norvane {

// One input of a load: the first record it added and who heard its records
// that name no observer (its file's name); an empty name leaves
// state.SourceName as it is (a live connection's store).
struct LoadInput {
    std::int32_t firstRecord = 1;
    std::string sourceName;
};

// The records of the store as the points the command-line decoder makes of
// the same inputs: each input with its own name and its own same-time
// offsets (one count over the whole load when each beacon is counted once).
class LoadPoints {
public:
    LoadPoints(const TelemetryState& state, std::vector<LoadInput> inputs);

    // Appends the points of records next() .. `last`, at most `most` of them,
    // and moves on.
    void append(std::string& out, TelemetryState& state, std::int32_t last, std::int32_t most);
    std::int32_t next() const { return next_; }

private:
    InfluxLineWriter writer_;
    std::vector<LoadInput> inputs_;
    std::size_t input_ = 0;
    std::int32_t next_ = 1;
};

}  // namespace norvane
