#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace norvane {

// Runs one job at a time on a thread of its own, so that two pieces of work
// that need nothing of each other share the processor's cores.
class SideThread {
public:
    SideThread();
    // Lets the job in hand finish first.
    ~SideThread();
    SideThread(const SideThread&) = delete;
    SideThread& operator=(const SideThread&) = delete;

    // Starts `job`; the one before must have been waited for.
    void start(std::function<void()> job);
    // Waits until the job started last has run.
    void wait();

private:
    void run();

    std::function<void()> job_;
    bool busy_ = false;
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread thread_;
};

}  // namespace norvane
