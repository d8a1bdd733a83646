#pragma once

#include <optional>
#include <string>

namespace norvane {

// Where the program keeps what must outlive a run (what waits to be sent):
// $XDG_STATE_HOME/norvane-decoder, else ~/.local/state/norvane-decoder;
// nothing when neither variable gives an absolute folder. A service sets
// XDG_STATE_HOME to its own state directory.
std::optional<std::string> StateFolder();

}  // namespace norvane
