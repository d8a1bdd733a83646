// The sender against a server played by the test, for the answers a real
// database does not give on demand: a Retry-After that is honoured, a
// redirection that is said rather than followed, a 200 taken as written;
// and its count line, which comes while anything moves.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "sinks/influx/influx_sender.h"
#include "tests/decoder/log_fixtures.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Answers each request with the next scripted answer (the last one again
// when they run out), and notes when each came.
class ScriptedServer {
public:
    explicit ScriptedServer(std::deque<std::string> answers) : answers_(std::move(answers))
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(listener_, 8);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<Clock::time_point> requests()
    {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void serve()
    {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0)
                return;
            std::string request;
            char chunk[65536];
            // The headers, then as many bytes as Content-Length says.
            std::size_t end = std::string::npos;
            std::size_t length = 0;
            while (end == std::string::npos || request.size() < end + 4 + length) {
                const ssize_t got = ::read(client, chunk, sizeof chunk);
                if (got <= 0)
                    break;
                request.append(chunk, static_cast<std::size_t>(got));
                if (end == std::string::npos && (end = request.find("\r\n\r\n")) != std::string::npos) {
                    const std::size_t at = request.find("Content-Length: ");
                    length = at < end ? std::stoul(request.substr(at + 16)) : 0;
                }
            }
            std::string answer;
            {
                std::lock_guard lock(mutex_);
                requests_.push_back(Clock::now());
                answer = answers_.front();
                if (answers_.size() > 1)
                    answers_.pop_front();
            }
            [[maybe_unused]] const ssize_t wrote = ::write(client, answer.data(), answer.size());
            ::close(client);
        }
    }

    std::deque<std::string> answers_;
    int listener_ = -1;
    int port_ = 0;
    std::mutex mutex_;
    std::vector<Clock::time_point> requests_;
    std::thread thread_;
};

std::string Answer(const std::string& status, const std::string& headers = "", const std::string& body = "")
{
    return "HTTP/1.1 " + status + "\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" +
           headers + "\r\n" + body;
}

const std::string kPoints = "norvane_com,heard_by=test rssi=1 1\nnorvane_com,heard_by=test rssi=2 2\n";

bool WaitFor(const std::function<bool()>& done, std::chrono::seconds timeout)
{
    const auto until = Clock::now() + timeout;
    while (!done()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST(InfluxSender, TooBusyWaitsAsLongAsTheServerAsks)
{
    ScriptedServer server({Answer("503 Service Unavailable", "Retry-After: 2\r\n", "busy\nmore"),
                           Answer("204 No Content")});
    ScratchDir dir;
    std::vector<std::string> said;
    std::mutex saying;
    InfluxSender sender({server.url(), "norvane", "", ""},
                        [&](const std::string& text) {
                            std::lock_guard lock(saying);
                            said.push_back(text);
                        },
                        dir.path("queue"));
    sender.add(kPoints);
    ASSERT_TRUE(WaitFor([&] { return sender.counts().written == 2; }, 10s));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_GE(requests[1] - requests[0], 1900ms) << "not the 1 s of the first retry";
    sender.finish();
    std::lock_guard lock(saying);
    ASSERT_GE(said.size(), 2u);
    EXPECT_EQ(said[0], "InfluxDB at " + server.url() + " unreachable (answered 503: busy), 2 waiting");
    EXPECT_EQ(said[1], "InfluxDB at " + server.url() + " back, 0 waiting");
}

// A redirection is not followed: the points stay queued, the sending pauses,
// and where it points is said.
TEST(InfluxSender, ARedirectionIsSaidNotFollowed)
{
    ScriptedServer server({Answer("307 Temporary Redirect", "Location: http://127.0.0.1:1/write\r\n")});
    ScratchDir dir;
    InfluxSender sender({server.url(), "norvane", "", ""}, [](const std::string&) {}, dir.path("queue"));
    sender.add(kPoints);
    ASSERT_TRUE(WaitFor([&] { return sender.counts().paused; }, 10s));
    EXPECT_EQ(sender.counts().waiting, 2u);
    EXPECT_NE(sender.problem().find("answered 307 (moved to http://127.0.0.1:1/write)"), std::string::npos)
        << sender.problem();
    sender.stop(Clock::now() + 1s);
    sender.finish();
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(sender.counts().waiting, 2u) << "kept for the next run";
}

// While anything moves, the count line comes once a period; then silence.
TEST(InfluxSender, TheCountLineComesWhileAnythingMoves)
{
    ScriptedServer server({Answer("204 No Content")});
    ScratchDir dir;
    std::vector<std::string> said;
    std::mutex saying;
    InfluxSender sender({server.url(), "norvane", "", ""},
                        [&](const std::string& text) {
                            std::lock_guard lock(saying);
                            said.push_back(text);
                        },
                        dir.path("queue"), 1s);
    sender.add(kPoints);
    std::this_thread::sleep_for(3500ms);
    sender.finish();
    std::lock_guard lock(saying);
    EXPECT_EQ(said, std::vector<std::string>{"InfluxDB: 2 points sent, 0 waiting"});
}

TEST(InfluxSender, TwoHundredCountsAsWritten)
{
    ScriptedServer server({Answer("200 OK")});
    ScratchDir dir;
    InfluxSender sender({server.url(), "norvane", "", ""}, [](const std::string&) {}, dir.path("queue"));
    sender.add(kPoints);
    sender.finish();
    EXPECT_EQ(sender.counts().written, 2u);
    EXPECT_EQ(sender.counts().waiting, 0u);
}

}  // namespace
}  // namespace norvane::testing
