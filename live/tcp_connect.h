#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "host_port.h"
#include "watched_fd_source.h"

namespace norvane {

struct TcpConnection {
    std::unique_ptr<WatchedFdSource> source;  // null when no connection was made
    std::string problem;                 // why, in plain words
    bool stopped = false;                // a stop (StopSignal) came first
};

// Connects to a TCP server, trying every address the host name has, each for
// at most `timeout`. The source's reads end early when a stop is asked for.
TcpConnection ConnectTcp(const HostPort& server, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace norvane
