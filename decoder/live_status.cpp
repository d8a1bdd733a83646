/*
 * Builds the connection status sentences by joining text: ConnectedCountsStatus("host:8001", 12,
 * 3) gives "Connected to host:8001: 12 frames, 3 beacons".
 */
#include "live_status.h"

namespace norvane {

std::string ConnectingStatus(std::string_view server) { return "Connecting to " + std::string(server); }

std::string ConnectedStatus(std::string_view server) { return "Connected to " + std::string(server); }

std::string ConnectedCountsStatus(std::string_view server, std::int64_t frames, std::int64_t beacons)
{
    return ConnectedStatus(server) + ": " + std::to_string(frames) + " frames, " + std::to_string(beacons) +
           " beacons";
}

std::string ConnectionLostStatus(std::string_view server) { return "Connection to " + std::string(server) + " lost"; }

std::string RetryingStatus(std::string_view why, std::int64_t seconds)
{
    return std::string(why) + ", retrying in " + std::to_string(seconds) + " s";
}

}  // namespace norvane
