#pragma once

#include <cstdint>

namespace norvane {

// The port on which KISS TCP servers (soundmodems and the like) listen by
// convention: what the window proposes and norvane-decode takes when an
// address names none.
inline constexpr std::uint16_t kDefaultKissPort = 8001;

}  // namespace norvane
