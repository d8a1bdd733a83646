/*
 * Compacts a load's records into runs that share a receive time, milliseconds and link path, then
 * refills the store from them. Values are decoded again from the copy index's information fields
 * by beacon number. take can be called many times and appends each time; giveBack moves forward
 * through run_, givenOfRun_ and nextBeacon_ across its calls.
 */
#include "held_records.h"

#include "beacon_decoder.h"

namespace norvane {

void HeldRecords::take(TelemetryState& state)
{
    for (std::int32_t n = 1; n <= state.RecordCount; ++n) {
        const TelemetryRecord& record = state.record(n);
        if (!runs_.empty()) {
            Run& last = runs_[runs_.size() - 1];
            // Only the last run is compared, so times A A B A make runs of 2, 1 and 1.
            if (last.rxMilliseconds == record.RxMilliseconds && last.rxTime == record.RxTime &&
                last.linkPath == record.LinkPath) {
                ++last.count;
                continue;
            }
        }
        runs_.emplace_back() = Run{record.RxTime, record.RxMilliseconds, record.LinkPath, 1};
    }
    held_ += state.RecordCount;
    state.Copies.RecordsLeftStore(state.RecordCount);
    state.RecordCount = 0;
}

bool HeldRecords::giveBack(TelemetryState& state, std::int32_t count)
{
    // Once past the last held beacon, the holder empties itself and reports that none are left.
    if (nextBeacon_ > held_) {
        *this = HeldRecords();
        return false;
    }
    state.RecordCount = 0;
    state.Copies.RecordsBackInStore(nextBeacon_);
    for (; state.RecordCount < count && nextBeacon_ <= held_; ++nextBeacon_) {
        // A run is left only when its count is used up; between calls run_ can rest on a run that
        // is partly given.
        if (givenOfRun_ == runs_[run_].count) {
            ++run_;
            givenOfRun_ = 0;
        }
        const Run& run = runs_[run_];
        ++givenOfRun_;
        ++state.RecordCount;
        // Records grows only when it has fewer entries than needed; any entries already there are
        // overwritten in full.
        if (state.Records.size() < static_cast<std::size_t>(state.RecordCount))
            state.Records.emplace_back();
        TelemetryRecord& record = state.Records[static_cast<std::size_t>(state.RecordCount - 1)];
        DecodeInformationField(state.Copies.Field(nextBeacon_), record.Values);
        record.RxTime = run.rxTime;
        record.RxMilliseconds = run.rxMilliseconds;
        record.LinkPath = run.linkPath;
        record.AuxText.clear();
    }
    return true;
}

}  // namespace norvane
