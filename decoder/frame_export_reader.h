#pragma once

#include <string_view>

#include "telemetry_state.h"
#include "timed_frames.h"
#include "decode_targets.h"

namespace norvane {

// The frame export of a ground-station network: a text of lines
// "YYYY-MM-DD HH:MM:SS|HEX" (UTC time, then the frame without its KISS
// command byte), ending in LF or CR LF, blank lines allowed.

// Whether the start of a file looks like such an export: no KISS frame end
// in it, and a line that begins with a date, a time and "|".
bool LooksLikeFrameExport(std::string_view head);

// Reads every well-formed line into the store through ProcessFrame, oldest
// first. A line whose time is no real date and time or whose frame is empty
// or not an even number of hexadecimal digits is passed over whole.
SkippedInput ReadFrameExport(TelemetryState& state, std::string_view text, DecodeTargets targets,
                             const KeepDecoding& keepDecoding = {});

}  // namespace norvane
