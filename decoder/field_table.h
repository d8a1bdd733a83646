#pragma once

#include "telemetry_state.h"
#include "window_ops.h"

namespace norvane {

// Captions and units of the beacon's fields 0..23, in field order.
const std::array<FieldInfo, kBeaconFields>& BeaconFields();

// Empties the store (RecordCount = 0, entries kept) and writes the field
// captions and units into the state and the window.
void InitFieldTable(TelemetryState& state, WindowOps& window);

}  // namespace norvane
