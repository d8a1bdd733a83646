#pragma once

#include <chrono>

namespace norvane {

// SIGINT and SIGTERM turned into something a program can wait for: after
// Install(), either signal makes stopped() true and fd() readable, so that a
// blocking read or a wait between retries ends at once and the program can
// finish its output and its recording before it exits.
class StopSignal {
public:
    static void Install();
    static bool stopped();
    // Readable once a stop was asked for; -1 before Install().
    static int fd();
    // Waits up to `delay`; false when a stop came first.
    static bool Sleep(std::chrono::milliseconds delay);
    // After Install(): `seconds` after the first stop signal the process
    // ends with `status` and `message` on standard error, whatever it is
    // doing then. A stop must be quick however a server behaves (a service
    // manager kills what takes longer, and loses what it holds in memory);
    // this is the bound when something does not keep to its own deadline.
    static void EndAtLatest(unsigned seconds, int status, const char* message);
};

}  // namespace norvane
