#pragma once

#include <cstdint>

#include "record_store.h"
#include "short_text.h"
#include "telemetry_state.h"

namespace norvane {

// The records of a load that counts each beacon once, held until the load
// ends, when who heard each copy is known. Far smaller than in the store: the
// values come back from the information fields that the copy index keeps
// (BeaconCopies::setBatched), and a receive time and link path are held
// once for each run of records that share them, as the beacons of one pass
// do.
class HeldRecords {
public:
    // Takes every record of the store and empties it. The first records
    // taken are the first of the load.
    void take(TelemetryState& state);
    // Puts the next held records back into the emptied store, up to `count`,
    // as its records 1 on, without AuxText (who heard them is in the index);
    // false when none are left.
    bool giveBack(TelemetryState& state, std::int32_t count);
    // The load's beacon number of the next record given back.
    std::int32_t nextBeacon() const { return nextBeacon_; }

private:
    struct Run {
        ShortText<kRxTimeLength> rxTime;
        std::int16_t rxMilliseconds = -1;
        ShortText<kLinkPathLength> linkPath;
        std::uint32_t count = 0;
    };

    RecordStore<Run> runs_;
    std::int32_t held_ = 0;
    // Where giveBack goes on: a run, the records of it given, and the load's
    // beacon number of the next record.
    std::size_t run_ = 0;
    std::uint32_t givenOfRun_ = 0;
    std::int32_t nextBeacon_ = 1;
};

}  // namespace norvane
