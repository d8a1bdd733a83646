/*
 * Counts each beacon once on a live stream. `admit` first forgets beacons older than the window,
 * then takes the store's newest deferred records, keeps first hearings and marks repeats for
 * removal, and with `hold` keeps a copy of each first hearing. `releaseSettled` later refills the
 * store with the held records that are due. The two share `index_`, whose `held` serial points
 * into `held_` through `firstHeldSerial_`.
 */
#include "live_copies.h"

namespace norvane {

void LiveCopies::forget(Clock::time_point now)
{
    while (!order_.empty() && now - order_.front().first >= window_) {
        const auto found = index_.find(order_.front().second);
        // A beacon heard anew after its window is remembered from then on.
        if (found != index_.end() && found->second.first == order_.front().first)
            index_.erase(found);
        order_.pop_front();
    }
}

void LiveCopies::admit(TelemetryState& state, Clock::time_point now, bool hold)
{
    forget(now);
    state.Copies.TakeDeferred(batch_);
    const std::vector<DeferredBeacon>& beacons = batch_.beacons();
    if (beacons.empty())
        return;
    // The deferred beacons are the store's last records: with RecordCount 10 and 3 beacons they
    // are records 8, 9 and 10.
    const std::int32_t first = state.RecordCount - static_cast<std::int32_t>(beacons.size()) + 1;
    kept_.clear();
    for (std::size_t i = 0; i < beacons.size(); ++i) {
        const DeferredBeacon& beacon = beacons[i];
        // Not added means the key was first heard within the window, so this hearing is a copy.
        const auto [at, added] = index_.try_emplace(beacon.key, Heard{now});
        if (!added) {
            const std::uint64_t serial = at->second.held;
            // A serial below firstHeldSerial_ belongs to a record already released, whose hearers
            // can no longer change.
            if (serial != kNotHeld && serial >= firstHeldSerial_)
                held_[serial - firstHeldSerial_].stations.push_back(beacon.station);
            // A 0 in kept_ tells KeepSettled to drop this record from the store.
            kept_.push_back(0);
            continue;
        }
        order_.emplace_back(now, beacon.key);
        kept_.push_back(1);
        if (hold) {
            // Serials keep counting as records are released: with firstHeldSerial_ 5 and 2 held,
            // this one gets 7, found at held_[2].
            at->second.held = firstHeldSerial_ + held_.size();
            held_.push_back({state.record(first + static_cast<std::int32_t>(i)), now + settle_, {beacon.station}});
        }
    }
    KeepSettled(state, kept_);
}

std::int32_t LiveCopies::releaseSettled(TelemetryState& state, Clock::time_point now, bool all)
{
    // The store is refilled from record 1; existing Records slots are reused and the vector grows
    // only when needed.
    state.RecordCount = 0;
    state.Copies.StartHeardBy();
    while (!held_.empty() && (all || held_.front().due <= now)) {
        ++state.RecordCount;
        if (state.Records.size() < static_cast<std::size_t>(state.RecordCount))
            state.Records.emplace_back();
        Held& settled = held_.front();
        state.Records[static_cast<std::size_t>(state.RecordCount - 1)] = std::move(settled.record);
        state.Copies.NoteHeardBy(settled.stations);
        held_.pop_front();
        // Keeps serial minus firstHeldSerial_ a valid index into held_ after the front is popped.
        ++firstHeldSerial_;
    }
    return state.RecordCount;
}

}  // namespace norvane
