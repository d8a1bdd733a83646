/*
 * Turns SIGINT and SIGTERM into a flag, plus a byte written to a self-pipe whose read end others
 * poll to wake at once. It can also arm a SIGALRM handler that writes a message and exits. Install
 * must come first: before it, fd() is -1 and no handler is set. EndAtLatest sets the alarm's
 * length, and the first stop signal starts the alarm.
 */
#include "stop_signal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

namespace norvane {
namespace {

volatile std::sig_atomic_t stopAsked = 0;
int pipeFds[2] = {-1, -1};
// The last-resort end: the alarm's length (0: none), status and message.
volatile std::sig_atomic_t endAfterSeconds = 0;
volatile std::sig_atomic_t endStatus = 0;
const char* volatile endMessage = "";

extern "C" void OnStopSignal(int)
{
    // The handler's write can change errno inside the interrupted code, so errno is saved here and
    // restored at the end.
    const int saved = errno;
    // Only the first stop signal starts the alarm, so repeated signals never push the deadline
    // back.
    if (stopAsked == 0 && endAfterSeconds > 0)
        ::alarm(static_cast<unsigned>(endAfterSeconds));
    stopAsked = 1;
    const char byte = 1;
    // The pipe is non-blocking, so a full pipe makes this write fail rather than block inside the
    // handler. Any byte already in the pipe keeps it readable.
    [[maybe_unused]] const ssize_t ignored = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

extern "C" void OnStopTooLong(int)
{
    // Only write and _exit are called here, both safe inside a signal handler.
    const char* message = endMessage;
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, message, std::strlen(message));
    ::_exit(endStatus);
}

}  // namespace

void StopSignal::Install()
{
    // Once the pipe exists, later calls do nothing. If pipe2 fails, no handler is set and a later
    // Install tries again.
    if (pipeFds[0] >= 0)
        return;
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

void StopSignal::EndAtLatest(unsigned seconds, int status, const char* message)
{
    endMessage = message;
    endStatus = status;
    struct sigaction action {};
    action.sa_handler = OnStopTooLong;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    ::sigaction(SIGALRM, &action, nullptr);
    // The length is set after the message, status and handler are in place. OnStopSignal arms the
    // alarm only when this value is positive, so the alarm cannot start before its handler exists.
    endAfterSeconds = static_cast<std::sig_atomic_t>(seconds);
}

bool StopSignal::stopped() { return stopAsked != 0; }

int StopSignal::fd() { return pipeFds[0]; }

bool StopSignal::Sleep(std::chrono::milliseconds delay)
{
    const auto until = std::chrono::steady_clock::now() + delay;
    // The poll wakes early when the stop pipe becomes readable, and the loop then sees stopped().
    // Before Install, poll watches no fds and simply sleeps for the time left.
    while (!stopped()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd watch{fd(), POLLIN, 0};
        ::poll(&watch, fd() >= 0 ? 1 : 0, static_cast<int>(left.count()));
    }
    return false;
}

}  // namespace norvane
