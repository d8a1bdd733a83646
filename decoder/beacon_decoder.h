#pragma once

#include <cstdint>
#include <span>

#include "information_field.h"
#include "telemetry_state.h"
#include "window_ops.h"

namespace norvane {

// Appends the COM beacon now in FrameBytes to the store as a new record.
void DecodeComBeacon(TelemetryState& state, WindowOps& window);

// The information field of the frame now in FrameBytes.
InformationField InformationFieldOf(const TelemetryState& state);
// The record values read from an information field. No two different fields
// give the same values.
void DecodeInformationField(const InformationField& field, FieldValues& values);

// Little-endian readers of FrameBytes at position p.
std::uint32_t GetUInt32LE(const TelemetryState& state, int p);
std::int32_t GetUInt16LE(const TelemetryState& state, int p);
std::int16_t GetInt16LE(const TelemetryState& state, int p);
std::int16_t GetInt8(const TelemetryState& state, int p);

// The little-endian number in bytes[first..last], positions counted from 1.
// last < 1 means the highest position. A refused range (first > last or
// first < 0) shows a message and gives -1; a position outside the sequence
// gives 0.
double BytesToNumber(std::span<const std::uint8_t> bytes, std::int32_t first, std::int32_t last, bool isUnsigned,
                     WindowOps& window);

}  // namespace norvane
