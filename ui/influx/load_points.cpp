#include "load_points.h"

#include <algorithm>
#include <utility>

namespace norvane {

LoadPoints::LoadPoints(const TelemetryState& state, std::vector<LoadInput> inputs)
    : writer_(state), inputs_(std::move(inputs))
{
    if (inputs_.empty())
        inputs_.push_back({});
}

void LoadPoints::append(std::string& out, TelemetryState& state, std::int32_t last, std::int32_t most)
{
    const auto end = static_cast<std::int32_t>(std::min<std::int64_t>(last, std::int64_t{next_} + most - 1));
    for (; next_ <= end; ++next_) {
        while (input_ + 1 < inputs_.size() && inputs_[input_ + 1].firstRecord <= next_) {
            ++input_;
            // Counted once, the load is one input (its records come from all files).
            if (!state.CountEachBeaconOnce)
                writer_.startInput();
        }
        // The writer names who heard a record from state.SourceName: the
        // input's name stands there while its record is written.
        std::string& name = inputs_[input_].sourceName;
        const bool named = !name.empty();
        if (named)
            std::swap(state.SourceName, name);
        writer_.append(out, state, next_);
        if (named)
            std::swap(state.SourceName, name);
    }
}

}  // namespace norvane
