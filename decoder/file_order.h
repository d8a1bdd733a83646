#pragma once

#include <string>
#include <vector>

namespace norvane {

// The order in which a choice of log files is read: ascending, letter case
// ignored; names that differ only in case keep a stable byte order.
void SortChoice(std::vector<std::string>& paths);

}  // namespace norvane
