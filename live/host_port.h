#pragma once

#include <optional>
#include <string>

namespace norvane {

// A server's address as a user writes it: "host:port", "192.0.2.1:8001" or,
// for IPv6, "[::1]:8001"; without ":port" ("host", "[::1]") the usual KISS
// port, 8001.
struct HostPort {
    std::string host;
    std::string port;

    // As written back to the user: IPv6 addresses in brackets again.
    std::string text() const;
};

// Nothing when the text has no host, an empty port after its colon, or a
// port that is not a number from 1 to 65535. An IPv6 address takes a port
// only in brackets: "::1:8001" is refused rather than read as an address.
std::optional<HostPort> ParseHostPort(const std::string& text);

}  // namespace norvane
