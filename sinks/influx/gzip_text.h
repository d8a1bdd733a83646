#pragma once

#include <string>
#include <string_view>

namespace norvane {

// `text` as a gzip stream, packed fast rather than small: line protocol
// shrinks to about a tenth even so.
std::string GzipText(std::string_view text);

}  // namespace norvane
