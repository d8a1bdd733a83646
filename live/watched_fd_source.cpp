/*
 * Gives a read that waits like a blocking read but can be interrupted. Each pass polls the fd
 * together with the stop pipe, runs the quiet call whenever a poll times out, and reads only once
 * the fd is readable.
 */
#include "watched_fd_source.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "stop_signal.h"

namespace norvane {

WatchedFdSource::~WatchedFdSource()
{
    if (owned_)
        ::close(fd_);
}

std::size_t WatchedFdSource::read(std::uint8_t* buffer, std::size_t size, std::error_code& error)
{
    for (;;) {
        if (StopSignal::stopped()) {
            error = std::make_error_code(std::errc::operation_canceled);
            return 0;
        }
        pollfd watch[2] = {{fd_, POLLIN, 0}, {StopSignal::fd(), POLLIN, 0}};
        // Without a quiet call, the poll waits with no time limit until data or a stop arrives.
        const int wait = quietCall_ ? static_cast<int>(quietEvery_.count()) : -1;
        const int ready = ::poll(watch, StopSignal::fd() >= 0 ? 2 : 1, wait);
        // EINTR, as caused by the stop signal itself, just loops back so the check at the top sees
        // the stop.
        if (ready < 0 && errno != EINTR) {
            error = std::error_code(errno, std::generic_category());
            return 0;
        }
        if (ready == 0 && quietCall_)
            quietCall_();
        // A poll that woke only for the stop pipe, or that timed out, loops back to the stop check
        // without reading.
        if (ready <= 0 || watch[0].revents == 0)
            continue;
        const ssize_t got = ::read(fd_, buffer, size);
        // 0 means end of input and comes back with a cleared error, which is how a close is told
        // apart from a failure.
        if (got >= 0) {
            error.clear();
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR && errno != EAGAIN) {
            error = std::error_code(errno, std::generic_category());
            return 0;
        }
    }
}

}  // namespace norvane
