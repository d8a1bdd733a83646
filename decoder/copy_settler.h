#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "beacon_copies.h"

namespace norvane {

// Settles batches of deferred beacons on a thread of its own, in the order
// they were started, while the thread that starts them decodes further
// records and writes the batches settled before. Telling millions of
// distinct beacons apart is mostly waiting for memory: a large index is
// reached at random and grows into fresh pages, whose first touch is slow
// and uneven. On a second core, with a few batches in hand to even it out,
// that wait costs the decode next to nothing.
class CopySettler {
public:
    // Batches started and not yet finished, at most.
    static constexpr std::size_t kInHand = 8;

    explicit CopySettler(BeaconCopies& copies);
    // Lets the batches in hand be settled first.
    ~CopySettler();
    CopySettler(const CopySettler&) = delete;
    CopySettler& operator=(const CopySettler&) = delete;

    // Takes the beacons deferred since the last batch and settles them on
    // the other thread; fewer than kInHand batches must be unfinished.
    void start();
    // Waits for the oldest unfinished batch and swaps its flags into `kept`
    // (BeaconCopies::Settle).
    void finish(std::vector<std::uint8_t>& kept);
    std::size_t unfinished() const { return started_ - finished_; }

private:
    struct Batch {
        BeaconCopies::DeferredBatch beacons;
        std::vector<std::uint8_t> kept;
    };

    void run();

    BeaconCopies& copies_;
    // Batch n lives in batches_[n % kInHand]: the starting thread fills it
    // before counting it started, the settling thread fills its flags before
    // counting it settled, and each reads it only after the other's count.
    std::array<Batch, kInHand> batches_;
    std::size_t started_ = 0;   // written by the starting thread, under the lock
    std::size_t settled_ = 0;   // written by the settling thread, under the lock
    std::size_t finished_ = 0;  // the starting thread's own
    bool stopping_ = false;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable settledOne_;
    std::thread thread_;
};

}  // namespace norvane
