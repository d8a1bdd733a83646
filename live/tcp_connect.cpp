/*
 * Resolves a host and port, then tries each address in turn until one accepts. Each attempt uses a
 * non-blocking connect, so it can be bounded by a timeout and cut short by a stop signal. The
 * socket that connects is switched back to blocking and wrapped in a WatchedFdSource that owns it.
 * On failure, the problem text names the server and the error from the last address tried.
 */
#include "tcp_connect.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "stop_signal.h"
#include "watched_fd_source.h"

namespace norvane {
namespace {

// One address: a socket fd, or -1 with `problem` set.
int ConnectOne(const addrinfo& address, std::chrono::milliseconds timeout, std::string& problem, bool& stopped)
{
    // Non-blocking, so connect returns EINPROGRESS at once and the wait happens in poll below.
    const int fd = ::socket(address.ai_family, address.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, address.ai_protocol);
    if (fd < 0) {
        problem = std::strerror(errno);
        return -1;
    }
    int error = 0;
    if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        error = errno;
        if (error == EINPROGRESS) {
            // The stop pipe is watched too, so a stop ends the wait before the timeout.
            pollfd watch[2] = {{fd, POLLOUT, 0}, {StopSignal::fd(), POLLIN, 0}};
            const int ready = ::poll(watch, StopSignal::fd() >= 0 ? 2 : 1, static_cast<int>(timeout.count()));
            // A stop is checked first and wins even when the socket became ready at the same time.
            if (StopSignal::stopped()) {
                stopped = true;
                error = ECANCELED;
            } else if (ready == 0) {
                error = ETIMEDOUT;
            } else if (ready < 0) {
                error = errno;
            } else {
                // SO_ERROR holds the outcome of the connect; 0 means it succeeded.
                socklen_t size = sizeof error;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            }
        }
    }
    if (error != 0) {
        problem = std::strerror(error);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

}  // namespace

TcpConnection ConnectTcp(const HostPort& server, std::chrono::milliseconds timeout)
{
    TcpConnection result;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is taken only as a number, with no lookup of service names.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* addresses = nullptr;
    const int found = ::getaddrinfo(server.host.c_str(), server.port.c_str(), &hints, &addresses);
    if (found != 0) {
        result.problem = std::string("cannot find host ") + server.host + ": " + ::gai_strerror(found);
        return result;
    }
    std::string problem;
    // The loop stops at the first socket that connects or at a stop. `problem` is overwritten each
    // time, so it keeps only the last failure.
    for (const addrinfo* address = addresses; address && !result.stopped; address = address->ai_next) {
        const int fd = ConnectOne(*address, timeout, problem, result.stopped);
        if (fd >= 0) {
            result.source = std::make_unique<WatchedFdSource>(fd, true);
            break;
        }
    }
    ::freeaddrinfo(addresses);
    if (!result.source)
        result.problem = "cannot connect to " + server.text() + ": " + problem;
    return result;
}

}  // namespace norvane
