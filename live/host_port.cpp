/*
 * Reads a server address written by a user into a host and a port, and writes a HostPort back out
 * the same way. ParseHostPort takes either a bracketed host ("[...]" with an optional ":port") or
 * a plain host with at most one colon. It then checks the port as a whole decimal number from 1 to
 * 65535.
 */
#include "host_port.h"

#include <charconv>

#include "decoder/kiss_server_port.h"

namespace norvane {

std::string HostPort::text() const
{
    // Only an IPv6 host can hold a colon, so any host with one is put back in brackets: host "::1"
    // with port "8001" gives "[::1]:8001".
    return (host.find(':') == std::string::npos ? host : "[" + host + "]") + ":" + port;
}

std::optional<HostPort> ParseHostPort(const std::string& text)
{
    HostPort result;
    std::string rest = std::to_string(kDefaultKissPort);
    // A bracketed host is refused when ']' is missing, when ']' is followed by something other
    // than ':', or when ':' is the last character, as in "[::1]:".
    if (!text.empty() && text[0] == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string::npos || (close + 1 < text.size() && text[close + 1] != ':') ||
            close + 2 == text.size())
            return std::nullopt;
        result.host = text.substr(1, close - 1);
        if (close + 1 < text.size())
            rest = text.substr(close + 2);
    } else {
        // A bare IPv6 address has colons of its own and cannot take a port.
        const std::size_t colon = text.find(':');
        if (colon != std::string::npos && text.find(':', colon + 1) != std::string::npos)
            return std::nullopt;
        result.host = text.substr(0, colon);
        if (colon != std::string::npos)
            rest = text.substr(colon + 1);
    }
    unsigned port = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), port);
    if (result.host.empty() || rest.empty() || error != std::errc() || end != rest.data() + rest.size() || port == 0 ||
        port > 65535)
        return std::nullopt;
    // The port is written again from the parsed number, so leading zeros go: "0080" becomes "80".
    result.port = std::to_string(port);
    return result;
}

}  // namespace norvane
