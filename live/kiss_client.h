#pragma once

#include <chrono>
#include <string>

#include "decoder/live_feed.h"
#include "host_port.h"

namespace norvane {

// What a KISS client tells its user while it runs.
class KissClientEvents {
public:
    virtual ~KissClientEvents() = default;
    // "Connected to host:port", "Connection to host:port lost, retrying in 2 s", ...
    virtual void status(const std::string& /*text*/) {}
    // A connection was made (each time); false ends the client.
    virtual bool connected() { return true; }
    // After every piece of bytes handed to the feed; false ends the client.
    virtual bool received() { return true; }
    // About every kQuietTick while nothing arrives (a silent connection, a
    // wait before the next try), so that what waits for more input can go.
    virtual void quiet() {}
    static constexpr std::chrono::milliseconds kQuietTick{250};
};

enum class ClientEnd {
    ServerClosed,     // the server ended the connection (without retrying)
    Stopped,          // a stop signal came
    NotConnected,     // the server could not be reached (without retrying)
    ConnectionLost,   // the connection failed (without retrying)
    RecordingFailed,  // a frame could not be recorded
    Ended,            // KissClientEvents::received() said so
};

struct ClientResult {
    ClientEnd end = ClientEnd::ServerClosed;
    std::string problem;  // for NotConnected and ConnectionLost
};

// Connects to a KISS server and hands everything it sends to `feed` until
// the server closes. With `retry`, a connection that cannot be made or is
// lost is tried again after 1, 2, 4, ... up to 30 s, and the store is kept.
ClientResult RunKissClient(const HostPort& server, bool retry, LiveFeed& feed, KissClientEvents& events);

}  // namespace norvane
