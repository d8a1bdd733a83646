#include "series_statistics.h"

#include <algorithm>
#include <cmath>

#include "decoder/receive_time.h"

namespace norvane {

SeriesStatistics StatisticsOf(std::span<const double> values)
{
    SeriesStatistics result;
    if (values.empty())
        return result;
    // Two plain passes: the first sum and the extremes, then the squared
    // distances from the mean. Unlike one running update they keep the
    // precision of a small spread around a large mean, and each loop is a
    // straight walk through memory.
    double low = values.front();
    double high = values.front();
    double sum = 0.0;
    for (const double value : values) {
        low = std::min(low, value);
        high = std::max(high, value);
        sum += value;
    }
    const double count = static_cast<double>(values.size());
    const double mean = sum / count;
    double squares = 0.0;
    for (const double value : values) {
        const double distance = value - mean;
        squares += distance * distance;
    }
    result.count = static_cast<std::int64_t>(values.size());
    result.minimum = low;
    result.maximum = high;
    // Rounding of the sum must not put the mean outside the values.
    result.mean = std::clamp(mean, low, high);
    result.standardDeviation = values.size() > 1 ? std::sqrt(squares / (count - 1.0)) : 0.0;
    return result;
}

ReceiveTimeSpan ReceiveTimesOf(const TelemetryState& state, int first, int last)
{
    ReceiveTimeSpan span;
    const int stored = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(std::max(state.RecordCount, 0)),
                                                               state.Records.size()));
    first = std::max(first, 1);
    last = std::min(last, stored);
    // Records are stored in the order they were heard: the first readable
    // stamp from each end is the answer, mostly after one look at each end.
    int row = first;
    for (; row <= last && !span.first; ++row)
        span.first = ReceiveTimeSeconds(state.record(row).RxTime);
    const int lowest = row - 1;  // the first record with a time, or past the last
    for (row = last; row >= lowest && row >= first && !span.last; --row)
        span.last = ReceiveTimeSeconds(state.record(row).RxTime);
    return span;
}

}  // namespace norvane
