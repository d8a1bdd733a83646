#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "telemetry_state.h"
#include "decode_targets.h"

namespace norvane {

// A frame as text exports hand it out: its receive time and its bytes as
// hexadecimal digits, without the KISS command byte. The views point into
// the input, which outlives the frames.
struct TimedFrame {
    std::int64_t seconds = 0;    // since 1970-01-01 00:00:00 UTC
    std::string_view hex;
    std::string_view observer;   // who heard it, UTF-8; empty where the input does not say
};

// Lines or items of an input that were passed over because they were not
// well formed. `firstLine` is the first such line's number, 0 for inputs
// without lines.
struct SkippedInput {
    std::size_t count = 0;
    std::size_t firstLine = 0;
};

// A non-empty, even number of hexadecimal digits in either letter case.
bool IsFrameHex(std::string_view hex);

// Asked now and then while frames are decoded, with the count done and the
// count in all; returning false stops the decoding there.
using KeepDecoding = std::function<bool(std::size_t done, std::size_t total)>;

// Hands every frame to ProcessFrame as a station's log would hold it: oldest
// first, keeping the input's order among equal times, each frame after a text
// stamp frame of its time and with the KISS command byte 0x00 before it.
void ProcessOldestFirst(TelemetryState& state, std::vector<TimedFrame>& frames, DecodeTargets targets,
                        const KeepDecoding& keepDecoding = {});

}  // namespace norvane
