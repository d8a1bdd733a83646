// A server's address as the InfluxDB sender takes it: http or https, and no
// user or password in it, which every status line and the process list
// would show.
#include <gtest/gtest.h>

#include "sinks/influx/influx_sender.h"

namespace norvane {
namespace {

TEST(InfluxUrl, AnAddressWithAUserInItIsRefusedAndCanLoseIt)
{
    const struct {
        const char* url;
        const char* problem;  // the start of it; "" for none
        const char* bare;
    } cases[] = {
        {"http://127.0.0.1:8086", "", "http://127.0.0.1:8086"},
        {"https://influx.example.org/", "", "https://influx.example.org/"},
        {"http://[::1]:8086/base?x=a@b", "", "http://[::1]:8086/base?x=a@b"},
        {"http://host/path@elsewhere", "", "http://host/path@elsewhere"},
        {"127.0.0.1:8086", "takes the server's address", "127.0.0.1:8086"},
        {"ftp://host", "takes the server's address", "ftp://host"},
        {"http://admin:secret@127.0.0.1:8086", "holds a user or password: put the user in INFLUX_USERNAME",
         "http://127.0.0.1:8086"},
        {"https://admin@host/x", "holds a user or password", "https://host/x"},
        {"http://a@b:c@host:1/", "holds a user or password", "http://host:1/"},
    };
    for (const auto& c : cases) {
        const std::string problem = InfluxUrlProblem(c.url);
        EXPECT_EQ(problem.rfind(c.problem, 0), 0u) << c.url << ": " << problem;
        EXPECT_EQ(problem.empty(), std::string(c.problem).empty()) << c.url;
        EXPECT_EQ(IsInfluxUrl(c.url), problem.empty()) << c.url;
        EXPECT_EQ(WithoutUserInfo(c.url), c.bare) << c.url;
        EXPECT_EQ(problem.find("secret"), std::string::npos) << "the problem never repeats the password";
    }
}

}  // namespace
}  // namespace norvane
