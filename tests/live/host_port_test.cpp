// Server addresses as users write them.
#include <gtest/gtest.h>

#include "live/host_port.h"

namespace norvane {
namespace {

TEST(HostPortTest, NamesAddressesAndBracketedIpv6WithTheUsualPortWhenNoneIsGiven)
{
    // The port stays text, and shown is text() after parsing, which puts brackets back around an
    // IPv6 host.
    const struct {
        const char* text;
        const char* host;  // nullptr: refused
        const char* port;
        const char* shown;
    } cases[] = {
        {"127.0.0.1:8001", "127.0.0.1", "8001", "127.0.0.1:8001"},
        {"groundstation.local:8100", "groundstation.local", "8100", "groundstation.local:8100"},
        {"[::1]:8001", "::1", "8001", "[::1]:8001"},
        {"[fe80::1%eth0]:1", "fe80::1%eth0", "1", "[fe80::1%eth0]:1"},
        {"localhost:65535", "localhost", "65535", "localhost:65535"},
        {"::1:8001", nullptr, "", ""},
        {"[::1]8001", nullptr, "", ""},
        {"localhost", "localhost", "8001", "localhost:8001"},
        {"192.0.2.1", "192.0.2.1", "8001", "192.0.2.1:8001"},
        {"[::1]", "::1", "8001", "[::1]:8001"},
        {"::1", nullptr, "", ""},
        {"[::1]:", nullptr, "", ""},
        {"[::1", nullptr, "", ""},
        {"[]", nullptr, "", ""},
        {"", nullptr, "", ""},
        {":8001", nullptr, "", ""},
        {"localhost:", nullptr, "", ""},
        {"localhost:0", nullptr, "", ""},
        {"localhost:65536", nullptr, "", ""},
        {"localhost:80a", nullptr, "", ""},
        {"localhost:-1", nullptr, "", ""},
    };
    // Refused cases only check that parsing fails; accepted ones must match host, port and shown
    // form. The table shows that a missing port becomes 8001, an unbracketed IPv6 address is
    // refused, a zone suffix stays in the host, and 0, 65536, signs and non-digits are refused as
    // ports.
    for (const auto& c : cases) {
        const auto parsed = ParseHostPort(c.text);
        if (!c.host) {
            EXPECT_FALSE(parsed) << c.text;
            continue;
        }
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->host, c.host) << c.text;
        EXPECT_EQ(parsed->port, c.port) << c.text;
        EXPECT_EQ(parsed->text(), c.shown) << c.text;
    }
}

}  // namespace
}  // namespace norvane
