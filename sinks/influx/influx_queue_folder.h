#pragma once

#include <string>
#include <string_view>

namespace norvane {

// The folder under `stateFolder` where the points for one database of one
// server wait: influx/<the address and database as a file name>-<their hash>,
// so that every run sending to the same place finds what an earlier one left.
std::string InfluxQueueFolder(std::string_view stateFolder, std::string_view url, std::string_view database);

}  // namespace norvane
