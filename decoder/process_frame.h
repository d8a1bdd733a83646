#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "decode_targets.h"
#include "telemetry_state.h"

// What every reader hands its frames to, whatever the form of its log: the
// frame state, the stamp test and the beacon decoder.

namespace norvane {

// Frames longer than FrameLength can count are kept only up to this many
// de-escaped bytes, so that memory never grows with the size of a file.
inline constexpr std::size_t kMaxFrameKept = 32767;

// The frame log line of a frame: FrameLength zero-filled to at least three
// digits, " | ", then FrameHex.
std::string FrameLogLine(int frameLength, const std::string& frameHex);

// Two upper-case hexadecimal digits.
std::string HexByte(int byte);

// Whether T, a frame from its 2nd byte on, is a receive time stamp such as
// "2017-07-11 12:34:56": ten date characters with exactly eight digits among
// digits and "-", ".", "/"; a blank or "T"; then hh:mm:ss.
bool IsTimeStampText(const std::uint8_t* text, std::size_t size);

// Applies one de-escaped frame to the frame state: FrameLength, FrameHex,
// FrameBytes, a time stamp, and a COM beacon told to the sinks and handed to
// DecodeComBeacon.
// `length` is the full de-escaped length; `kept` may hold fewer bytes.
void ProcessFrame(TelemetryState& state, const std::uint8_t* kept, std::size_t keptSize, std::size_t length,
                  DecodeTargets targets);

}  // namespace norvane
