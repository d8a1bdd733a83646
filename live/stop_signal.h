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
};

}  // namespace norvane
