#pragma once

#include <optional>
#include <string_view>

#include "telemetry_state.h"
#include "timed_frames.h"
#include "window_ops.h"

namespace norvane {

// A saved answer of a ground-station network's telemetry service: a JSON
// array of objects, each with "frame" (hexadecimal digits, no KISS command
// byte), "timestamp" ("2021-01-05T22:28:09Z") and "observer" (who heard it).

// Whether the start of a file looks like such an answer: a JSON array.
bool LooksLikeNetworkAnswer(std::string_view head);

// Reads every well-formed item into the store through ProcessFrame, oldest
// first (the service answers newest first), with its observer as the
// record's AuxText. An item that is no object, or whose time is no real date
// and time, or whose frame is empty or not an even number of hexadecimal
// digits is passed over whole. Nothing is read, and nothing is returned,
// when the text is not a JSON array.
std::optional<SkippedInput> ReadNetworkAnswer(TelemetryState& state, std::string_view text, WindowOps& window,
                                              const KeepDecoding& keepDecoding = {});

}  // namespace norvane
