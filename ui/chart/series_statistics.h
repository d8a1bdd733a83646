#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "decoder/telemetry_state.h"

namespace norvane {

// Count, extremes, mean and standard deviation of a run of values. The
// standard deviation is the sample one (divided by count - 1), as
// spreadsheets compute it, so that copied values give the same figure; it is
// 0 for a single value. Everything is 0 for no values.
struct SeriesStatistics {
    std::int64_t count = 0;
    double minimum = 0.0;
    double maximum = 0.0;
    double mean = 0.0;
    double standardDeviation = 0.0;
};

SeriesStatistics StatisticsOf(std::span<const double> values);

// Receive times, in seconds since 1970 UTC, of the first and the last record
// among records first..last (numbered from 1) that has one a date can be read
// from; nothing when none has.
struct ReceiveTimeSpan {
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
};

ReceiveTimeSpan ReceiveTimesOf(const TelemetryState& state, int first, int last);

}  // namespace norvane
