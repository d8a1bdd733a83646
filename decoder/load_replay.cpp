/*
 * LoadLog remembers the kind and inputs of the last load it heard; LoadReplay tells them to
 * another sink. `step` sends loadStarted once, each input before its first record, then records in
 * slices of at most `most`, each cut where the next input begins, and loadEnded at the end unless
 * the load is ongoing.
 */
#include "load_replay.h"

#include <algorithm>

namespace norvane {

void LoadLog::loadStarted(const TelemetryState&, LoadKind kind)
{
    started_ = true;
    kind_ = kind;
    // A new load replaces the inputs of the one before.
    inputs_.clear();
}

void LoadLog::inputStarted(const TelemetryState&, const InputStart& input) { inputs_.push_back(input); }

LoadReplay::LoadReplay(const LoadLog& log, const TelemetryState& state, bool ongoing)
    : kind_(log.kind()), inputs_(log.inputs()), last_(state.RecordCount), ongoing_(ongoing)
{
}

bool LoadReplay::step(TelemetryState& state, RecordSink& sink, std::int32_t most)
{
    if (done_)
        return false;
    if (!started_) {
        started_ = true;
        sink.loadStarted(state, kind_);
    }
    std::int32_t left = most;
    // With the budget spent, the loop still runs to tell inputs that begin after the last record.
    while (left > 0 || (next_ > last_ && input_ < inputs_.size())) {
        // The inputs that begin at the next record are told before it.
        while (input_ < inputs_.size() && inputs_[input_].firstRecord <= next_)
            sink.inputStarted(state, inputs_[input_++]);
        if (next_ > last_)
            break;
        const std::int32_t inputEnd =
            input_ < inputs_.size() ? std::min(last_, inputs_[input_].firstRecord - 1) : last_;
        const std::int32_t end = std::min(inputEnd, next_ + left - 1);
        const bool told = sink.recordsFinal(state, next_, end);
        left -= end - next_ + 1;
        next_ = end + 1;
        // A sink that fails ends the replay for good.
        if (!told) {
            done_ = true;
            return false;
        }
    }
    if (next_ > last_) {
        done_ = true;
        if (!ongoing_)
            sink.loadEnded(state);
        return false;
    }
    return true;
}

}  // namespace norvane
