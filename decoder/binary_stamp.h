#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace norvane {

// Some ground stations record a receive time as a KISS frame of its own: the
// command byte 0x09 and a big-endian count of milliseconds since 1970-01-01
// UTC, 9 de-escaped bytes in all. `frame` holds the de-escaped frame,
// command byte first, and `length` its full length. Gives the time as
// "YYYY-MM-DD hh:mm:ss.mmm" (UTC); the empty text when its time lies beyond
// the year 9999, so that the beacons after it have no receive time rather
// than an earlier stamp's; nothing when the frame is not such a stamp.
std::optional<std::string> BinaryStampText(const std::uint8_t* frame, std::size_t keptSize, std::size_t length);

}  // namespace norvane
