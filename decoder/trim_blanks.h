#pragma once

#include <string_view>

namespace norvane {

// `s` without the blanks (spaces and tabs) at either end, as the settings
// files and option files take their keys and values.
inline std::string_view TrimBlanks(std::string_view s)
{
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace norvane
