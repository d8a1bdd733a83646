/*
 * Returns the state folder under XDG_STATE_HOME, else under HOME; a value not starting with '/'
 * counts as unset.
 */
#include "state_folder.h"

#include <cstdlib>

namespace norvane {

std::optional<std::string> StateFolder()
{
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return std::string(state) + "/norvane-decoder";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/norvane-decoder";
    return std::nullopt;
}

}  // namespace norvane
