#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "decoder/copy_settler.h"
#include "decoder/held_records.h"
#include "decoder/live_copies.h"
#include "decoder/record_sink.h"
#include "decoder/telemetry_state.h"

namespace norvane {

// Lets the records of a load that streams through the store go to the sinks
// as they become final, and empties the store after them, so that memory
// stays flat however many records go by.
//
// A load that counts each beacon once must let records leave the store
// (BeaconCopies::setBatched). Its copies are told apart on a second thread,
// a batch at a time, while the next records are decoded (for a file), or
// before drain() returns (live input). Sinks that name who heard every copy
// get their records only when the load ends, when that is known: until then
// the records are held, far smaller than in the store (HeldRecords), and
// they come back a batch at a time.
//
// A connection, which has no end to wait for, counts each beacon once by
// time instead (settleCopiesLive): its records go to the sinks that do not
// name who heard them as they come, and to the others once their copies
// are settled, a moment later.
class RecordRelease {
public:
    explicit RecordRelease(RecordSinks& sinks) : sinks_(sinks) {}

    // Live input: every record is released as soon as it is decoded.
    void setLive(bool live) { live_ = live; }
    // Live input counted once: copies are told apart by time (LiveCopies).
    // The load must defer its beacons (BeaconCopies::setBatched).
    void settleCopiesLive() { liveCopies_ = std::make_unique<LiveCopies>(); }

    // Releases what the store holds (or hands it to the settling thread).
    // False once a sink has failed.
    bool drain(TelemetryState& state);
    // The load has ended: releases the rest and tells the sinks.
    bool finishLoad(TelemetryState& state);
    // Releases the records whose copies are settled by now, for input that
    // has gone quiet; the store must be empty. False once a sink has failed.
    bool releaseSettled(TelemetryState& state);

private:
    // Hands the records of the store to the settling thread as one batch.
    void handOver(TelemetryState& state);
    // The oldest batch handed over comes back to the emptied store without
    // its copies, and is released.
    void releaseOldest(TelemetryState& state);
    void releaseHandedOver(TelemetryState& state);
    // The records of the store go to the sinks that take them now (and are
    // held for the others), then leave the store.
    void release(TelemetryState& state);
    // Records 1..RecordCount go to the sinks that name who heard every copy
    // (`whoHeard`) or to the others.
    void tell(TelemetryState& state, bool whoHeard);
    // Live input counted once: the store's new records without their copies
    // go to the sinks that do not name who heard them, and the records
    // settled by `now` (all with `all`) to the others.
    void releaseLive(TelemetryState& state, LiveCopies::Clock::time_point now, bool all);

    RecordSinks& sinks_;
    bool live_ = false;
    bool ok_ = true;
    HeldRecords held_;
    bool holding_ = false;
    // Held records come back a batch at a time, so that the store never
    // holds more than one.
    static constexpr std::int32_t kHeldBatch = 4096;
    // The records of each batch in the settling thread's hands, oldest
    // first, taken out of the state's store; the stores take turns.
    struct HandedOver {
        RecordStore<TelemetryRecord> records;
        std::int32_t count = 0;
    };
    std::deque<HandedOver> handedOver_;
    RecordStore<TelemetryRecord> spareStore_;
    std::vector<std::uint8_t> keptFlags_;
    std::unique_ptr<CopySettler> settler_;
    std::unique_ptr<LiveCopies> liveCopies_;
};

}  // namespace norvane
