#pragma once

// A KISS server played by the test: it listens on the loopback address on a
// free port (or a chosen one) and sends chosen bytes, cut at chosen points, to one client at a
// time; it can drop the client and take the next one.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

namespace norvane::testing {

class KissTestServer {
public:
    explicit KissTestServer(int family = AF_INET, std::uint16_t port = 0)
    {
        listener_ = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A chosen port may still hold the last test's closed connections;
        // a server listening there still keeps it.
        const int on = 1;
        if (port != 0)
            ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_storage address{};
        socklen_t size = 0;
        if (family == AF_INET6) {
            auto& v6 = reinterpret_cast<sockaddr_in6&>(address);
            v6.sin6_family = AF_INET6;
            v6.sin6_addr = in6addr_loopback;
            v6.sin6_port = htons(port);
            size = sizeof v6;
        } else {
            auto& v4 = reinterpret_cast<sockaddr_in&>(address);
            v4.sin_family = AF_INET;
            v4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            v4.sin_port = htons(port);
            size = sizeof v4;
        }
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            return;
        port_ = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6&>(address).sin6_port
                                         : reinterpret_cast<sockaddr_in&>(address).sin_port);
    }
    ~KissTestServer()
    {
        dropClient();
        if (listener_ >= 0)
            ::close(listener_);
    }
    KissTestServer(const KissTestServer&) = delete;
    KissTestServer& operator=(const KissTestServer&) = delete;

    // 0 when the server could not be set up.
    int port() const { return port_; }

    // Waits for the next client.
    bool accept(std::chrono::milliseconds timeout = std::chrono::seconds(10))
    {
        dropClient();
        pollfd watch{listener_, POLLIN, 0};
        if (::poll(&watch, 1, static_cast<int>(timeout.count())) <= 0)
            return false;
        client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        const int on = 1;
        ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        return client_ >= 0;
    }

    // One write of all the bytes.
    bool send(const std::vector<std::uint8_t>& bytes) { return send(bytes.data(), bytes.size()); }

    // The bytes in pieces cut at `cuts`, each its own write after a pause,
    // so that each arrives in a read of its own.
    bool sendSplit(const std::vector<std::uint8_t>& bytes, const std::vector<std::size_t>& cuts)
    {
        std::size_t from = 0;
        for (std::size_t cut : cuts) {
            if (!send(bytes.data() + from, cut - from))
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            from = cut;
        }
        return send(bytes.data() + from, bytes.size() - from);
    }

    void dropClient()
    {
        if (client_ >= 0)
            ::close(client_);
        client_ = -1;
    }
    // Refuses every further connection.
    void stopListening()
    {
        if (listener_ >= 0)
            ::close(listener_);
        listener_ = -1;
    }

private:
    bool send(const std::uint8_t* data, std::size_t size)
    {
        return ::send(client_, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
    }

    int listener_ = -1;
    int client_ = -1;
    int port_ = 0;
};

}  // namespace norvane::testing
