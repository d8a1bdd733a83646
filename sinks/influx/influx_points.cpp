/*
 * Wraps an InfluxLineWriter together with the name of the current input. loadStarted and
 * inputStarted reset the writer and record that name, which append then passes along with every
 * record from first to last inclusive.
 */
#include "influx_points.h"

namespace norvane {

void InfluxPoints::loadStarted()
{
    writer_.startInput();
    sourceName_.clear();
}

void InfluxPoints::inputStarted(const TelemetryState& state, const InputStart& input)
{
    sourceName_ = input.name;
    if (!state.CountEachBeaconOnce)
        writer_.startInput();
}

void InfluxPoints::append(std::string& out, const TelemetryState& state, std::int32_t first, std::int32_t last)
{
    for (std::int32_t n = first; n <= last; ++n)
        writer_.append(out, state, n, sourceName_);
}

}  // namespace norvane
