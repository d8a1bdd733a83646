#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "beacon_copies.h"
#include "telemetry_state.h"

namespace norvane {

// Counting each beacon once on input that does not end (a connection): a
// beacon heard again within `window` of its first hearing, on another
// channel or as a repeat, is a copy and is left out. The first hearing's
// record is held for `settle` so that who heard it names the copies that
// come meanwhile: two channels' copies of a beacon arrive within about a
// second, and a record held longer would make the live view lag. A beacon
// is forgotten `window` after it was first heard, so that memory stays flat
// however long a station runs: it grows with the beacons of the last
// `window` only.
//
// The records come through the store, deferred as a load counted once in
// batches defers them (BeaconCopies::setBatched); time is given by the
// caller, so that a test can drive it.
class LiveCopies {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr Clock::duration kCopyWindow = std::chrono::minutes(10);
    static constexpr Clock::duration kSettle = std::chrono::seconds(2);

    explicit LiveCopies(Clock::duration settle = kSettle, Clock::duration window = kCopyWindow)
        : settle_(settle), window_(window)
    {
    }

    // Takes the copies among the records deferred since the last call (the
    // store's last records), heard at `now`, off the store; the first
    // hearings stay in it, in order. With `hold`, each first hearing is also
    // held until its copies are settled (releaseSettled).
    void admit(TelemetryState& state, Clock::time_point now, bool hold);
    // Puts the held records settled by `now` (every one with `all`) into the
    // emptied store, as its records 1 on, and tells state.Copies who heard
    // each, the first hearer first; gives their count.
    std::int32_t releaseSettled(TelemetryState& state, Clock::time_point now, bool all = false);

    // Beacons remembered, and records held.
    std::size_t remembered() const { return index_.size(); }
    std::size_t held() const { return held_.size(); }

private:
    using Key = decltype(DeferredBeacon::key);
    struct KeyHash {
        std::size_t operator()(const Key& key) const
        {
            return std::hash<std::string_view>()({reinterpret_cast<const char*>(key.data()), key.size()});
        }
    };
    static constexpr std::uint64_t kNotHeld = ~std::uint64_t{0};
    struct Heard {
        Clock::time_point first;
        std::uint64_t held = kNotHeld;  // serial of its held record
    };
    struct Held {
        TelemetryRecord record;
        Clock::time_point due;
        std::vector<std::uint32_t> stations;  // who heard it, as state.Copies names them
    };

    // Drops the beacons first heard `window` or longer before `now`.
    void forget(Clock::time_point now);

    Clock::duration settle_;
    Clock::duration window_;
    std::unordered_map<Key, Heard, KeyHash> index_;
    // The beacons in the order they were first heard, to be forgotten.
    std::deque<std::pair<Clock::time_point, Key>> order_;
    std::deque<Held> held_;
    std::uint64_t firstHeldSerial_ = 0;  // serial of held_.front()
    BeaconCopies::DeferredBatch batch_;
    std::vector<std::uint8_t> kept_;
};

}  // namespace norvane
