/*
 * Sends a load's records to the sinks in one of three ways: by time through LiveCopies, straight
 * through release, or in batches swapped out of the store and settled on a CopySettler, each
 * coming back through releaseOldest. finishLoad releases what remains, then gives held records
 * back batch by batch.
 */
#include "sinks/record_release.h"

#include <utility>

namespace norvane {

bool RecordRelease::drain(TelemetryState& state)
{
    if (liveCopies_) {
        releaseLive(state, LiveCopies::Clock::now(), false);
        return ok_;
    }
    if (!state.Copies.batched()) {
        release(state);
        return ok_;
    }
    // A file's records are handed over some thousands at a time: each hand
    // over wakes the other thread. Live records go out as they arrive.
    constexpr std::int32_t kHandOver = 2048;
    // A file load hands over at 2048 records or more (2047 wait for a later drain); live input
    // hands over at each drain and waits for every batch to come back.
    if (live_ || state.RecordCount >= kHandOver)
        handOver(state);
    if (live_)
        releaseHandedOver(state);
    return ok_;
}

void RecordRelease::releaseHandedOver(TelemetryState& state)
{
    while (!handedOver_.empty())
        releaseOldest(state);
}

void RecordRelease::handOver(TelemetryState& state)
{
    if (state.RecordCount == 0)
        return;
    HandedOver batch;
    batch.records.swap(state.Records);
    batch.count = std::exchange(state.RecordCount, 0);
    // The emptied store is replaced by the spare one, so decoding goes on in the spare store while
    // the batch is settled.
    state.Records.swap(spareStore_);
    if (!settler_)
        settler_ = std::make_unique<CopySettler>(state.Copies);
    // The settler is finished and its oldest batch released before it is started on the new one.
    if (settler_->unfinished() == CopySettler::kInHand)
        releaseOldest(state);
    settler_->start();
    handedOver_.push_back(std::move(batch));
}

void RecordRelease::releaseOldest(TelemetryState& state)
{
    settler_->finish(keptFlags_);
    HandedOver& oldest = handedOver_.front();
    // RecordCount is zero here after handOver, so taking the batch's store and count loses no
    // records.
    state.Records.swap(oldest.records);
    state.RecordCount = oldest.count;
    KeepSettled(state, keptFlags_);
    release(state);
    spareStore_.swap(oldest.records);
    handedOver_.pop_front();
}

void RecordRelease::tell(TelemetryState& state, bool whoHeard)
{
    if (state.RecordCount == 0)
        return;
    for (RecordSink* sink : sinks_.sinks())
        if (sink->namesWhoHeard() == whoHeard)
            ok_ = sink->recordsFinal(state, 1, state.RecordCount) && ok_;
}

void RecordRelease::release(TelemetryState& state)
{
    if (!state.CountEachBeaconOnce) {
        if (state.RecordCount > 0)
            ok_ = sinks_.recordsFinal(state, 1, state.RecordCount) && ok_;
        state.RecordCount = 0;
        return;
    }
    tell(state, false);
    if (sinks_.namesWhoHeard()) {
        holding_ = true;
        held_.take(state);  // the records leave the store
        return;
    }
    state.Copies.RecordsLeftStore(state.RecordCount);
    state.RecordCount = 0;
}

void RecordRelease::releaseLive(TelemetryState& state, LiveCopies::Clock::time_point now, bool all)
{
    // Nothing is held when no sink waits for who heard the records.
    const bool hold = sinks_.namesWhoHeard();
    liveCopies_->admit(state, now, hold);
    tell(state, false);
    // Zeroed so that the second tell sees only the settled records that releaseSettled leaves in
    // the store.
    state.RecordCount = 0;
    if (hold && liveCopies_->releaseSettled(state, now, all) > 0)
        tell(state, true);
    state.RecordCount = 0;
}

bool RecordRelease::releaseSettled(TelemetryState& state)
{
    if (liveCopies_)
        releaseLive(state, LiveCopies::Clock::now(), false);
    return ok_;
}

bool RecordRelease::finishLoad(TelemetryState& state)
{
    if (liveCopies_) {
        releaseLive(state, LiveCopies::Clock::now(), true);
        return sinks_.loadEnded(state) && ok_;
    }
    if (state.Copies.batched()) {
        handOver(state);
        releaseHandedOver(state);
    } else {
        release(state);
    }
    // Given back in batches, so that the store never holds more than one.
    while (holding_ && ok_ && held_.giveBack(state, kHeldBatch)) {
        tell(state, true);
        state.Copies.RecordsLeftStore(state.RecordCount);
        state.RecordCount = 0;
    }
    // Set false even when a failed sink left records held, which are not given back.
    holding_ = false;
    return sinks_.loadEnded(state) && ok_;
}

}  // namespace norvane
