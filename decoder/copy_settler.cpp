/*
 * Settles batches of deferred beacons on a worker thread through a ring of kInHand slots, with
 * batch n in slot n % kInHand. start fills a slot and raises started_; the worker settles batches
 * in that order and raises settled_; finish waits until the oldest unfinished batch is settled and
 * takes its flags. The three counters only grow.
 */
#include "copy_settler.h"

namespace norvane {

CopySettler::CopySettler(BeaconCopies& copies) : copies_(copies), thread_([this] { run(); }) {}

CopySettler::~CopySettler()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_.join();
}

void CopySettler::start()
{
    // The slot is filled before started_ is raised under the lock, so the worker never sees a
    // counted batch that is still empty.
    copies_.TakeDeferred(batches_[started_ % kInHand].beacons);
    {
        std::lock_guard lock(mutex_);
        ++started_;
    }
    wake_.notify_one();
}

void CopySettler::finish(std::vector<std::uint8_t>& kept)
{
    {
        std::unique_lock lock(mutex_);
        settledOne_.wait(lock, [this] { return settled_ > finished_; });
    }
    kept.swap(batches_[finished_ % kInHand].kept);
    ++finished_;
}

void CopySettler::run()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // Stopping waits for what was started: its beacons are in the index.
        wake_.wait(lock, [this] { return settled_ < started_ || stopping_; });
        // Reached only when stopping with every started batch settled, so the destructor's join
        // waits for the work in hand.
        if (settled_ == started_)
            return;
        Batch& batch = batches_[settled_ % kInHand];
        // Settle runs unlocked so that start and finish can go on meanwhile.
        lock.unlock();
        copies_.Settle(batch.beacons, batch.kept);
        lock.lock();
        ++settled_;
        settledOne_.notify_one();
    }
}

}  // namespace norvane
