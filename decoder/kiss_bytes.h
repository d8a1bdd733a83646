#pragma once

#include <cstdint>

namespace norvane {

// The KISS framing bytes: a FEND ends a frame, and FESC TFEND / FESC TFESC
// stand for a FEND or a FESC inside one.
inline constexpr std::uint8_t kFend = 0xC0;
inline constexpr std::uint8_t kFesc = 0xDB;
inline constexpr std::uint8_t kTfend = 0xDC;
inline constexpr std::uint8_t kTfesc = 0xDD;

}  // namespace norvane
