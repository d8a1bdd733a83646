#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace norvane {

// The information field of a COM beacon: FrameBytes 17..57, the identifier
// first. Every record value is read from it, and all of it goes into them.
inline constexpr int kInformationFirst = 17;
inline constexpr std::size_t kInformationBytes = 41;
using InformationField = std::array<std::uint8_t, kInformationBytes>;
// The length of a beacon's frame, its KISS command byte included.
inline constexpr std::size_t kBeaconFrameLength = 58;
// The identifier that makes a frame of beacon length a COM beacon.
inline constexpr std::uint8_t kComIdentifier = 3;

}  // namespace norvane
