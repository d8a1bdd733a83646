#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace norvane {

// The sentences that tell how a live connection stands, the same in the
// window's status line and on the command line's standard error. `server` is
// "host:port" as the user gave it.
std::string ConnectingStatus(std::string_view server);
std::string ConnectedStatus(std::string_view server);
std::string ConnectedCountsStatus(std::string_view server, std::int64_t frames, std::int64_t beacons);
std::string ConnectionLostStatus(std::string_view server);
// "<why>, retrying in N s"
std::string RetryingStatus(std::string_view why, std::int64_t seconds);

}  // namespace norvane
