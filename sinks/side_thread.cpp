/*
 * One worker thread waits under mutex_ for busy_, runs job_ with the lock released, then clears
 * busy_ and notifies, which is what wait() and the destructor block on.
 */
#include "sinks/side_thread.h"

namespace norvane {

// thread_ is declared last, so the mutex and condition variable exist before run() starts.
SideThread::SideThread() : thread_([this] { run(); }) {}

SideThread::~SideThread()
{
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return !busy_; });
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void SideThread::start(std::function<void()> job)
{
    {
        std::lock_guard lock(mutex_);
        job_ = std::move(job);
        busy_ = true;
    }
    changed_.notify_all();
}

void SideThread::wait()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
}

void SideThread::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return busy_ || stopping_; });
        if (!busy_)
            return;
        lock.unlock();
        job_();
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace norvane
