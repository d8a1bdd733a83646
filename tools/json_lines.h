#pragma once

#include <string>

#include "decoder/telemetry_state.h"

namespace norvane {

// One record as a JSON object on one line (LF-terminated). Texts are read as
// Latin-1; numbers are written so that they read back as the same double.
// A load that counted each beacon once adds "heard_by": who heard every copy.
std::string RecordJsonLine(const TelemetryState& state, std::int32_t recordNumber);

}  // namespace norvane
