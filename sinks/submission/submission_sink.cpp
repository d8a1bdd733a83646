/*
 * Collects the beacon frames of a load, each with a receive time in milliseconds, and offers them
 * to the FrameSubmitter in batches. A batch goes when records become final, when the load ends,
 * when the sink stops, or when 1024 frames are held. Beacons of inputs other stations received are
 * only counted, as are beacons without a usable stamp or outside the accepted time range. A reused
 * vector with a separate in-use count keeps its strings' memory between batches.
 */
#include "submission_sink.h"

#include <chrono>

#include "decoder/receive_time.h"
#include "submission_form.h"

namespace norvane {
namespace {

// Frames kept at most before they are offered without waiting for their
// records: a load that writes its records only at its end does not hold all
// of its beacons twice.
constexpr std::size_t kMostPending = 1024;

std::int64_t NowMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

void SubmissionSink::inputStarted(const TelemetryState& state, const InputStart& input)
{
    times_ = input.times;
    ownRecording_ = input.ownRecording;
    staleStamp_ = state.StampText;
    // A stamp already set when the input starts belongs to the input before. Beacons stay untimed
    // until a different stamp is seen.
    stale_ = !staleStamp_.empty();
}

void SubmissionSink::beaconTaken(const TelemetryState& state)
{
    if (!ownRecording_) {
        ++counts_.notOwn;
        return;
    }
    if (times_ == ReceiveTimes::FromArrival) {
        keep(state.FrameHex, NowMilliseconds());
        return;
    }
    if (stale_ && state.StampText != staleStamp_)
        stale_ = false;
    const std::optional<std::int64_t> seconds =
        stale_ ? std::nullopt : ReceiveTimeSeconds(std::string_view(state.StampText).substr(0, kRxTimeLength));
    if (!seconds) {
        ++counts_.untimed;
        return;
    }
    const int stampMs = StampMilliseconds(state.StampText);
    // Whole seconds come from the stamp's first kRxTimeLength characters, plus its milliseconds.
    // Example: 1700000000 s with 250 ms gives 1700000000250; a negative millisecond result adds 0.
    const std::int64_t unixMs = *seconds * 1000 + (stampMs < 0 ? 0 : stampMs);
    if (!IsSubmittableTime(unixMs, NowMilliseconds())) {
        ++counts_.outOfRange;
        return;
    }
    keep(state.FrameHex, unixMs);
}

bool SubmissionSink::recordsFinal(TelemetryState&, std::int32_t, std::int32_t)
{
    submitPending();
    return true;
}

bool SubmissionSink::loadEnded(TelemetryState&)
{
    submitPending();
    return true;
}

SinkStatus SubmissionSink::status() const
{
    SinkStatus status = submitter_.status();
    // Frames still held here count as waiting, and an idle submitter is reported as sending while
    // any are held.
    status.waiting += pendingCount_;
    if (status.waiting > 0 && status.state == SinkStatus::State::Idle)
        status.state = SinkStatus::State::Sending;
    return status;
}

void SubmissionSink::stop(std::chrono::steady_clock::time_point deadline)
{
    submitPending();
    submitter_.stop(deadline);
}

void SubmissionSink::submitPending()
{
    for (std::size_t i = 0; i < pendingCount_; ++i)
        submitter_.offer(pending_[i].frameHex, pending_[i].unixMs);
    pendingCount_ = 0;
}

void SubmissionSink::keep(const std::string& frameHex, std::int64_t unixMs)
{
    // At the limit the held frames are offered first, so at most kMostPending entries are ever
    // held.
    if (pendingCount_ == kMostPending)
        submitPending();
    if (pendingCount_ == pending_.size())
        pending_.emplace_back();
    Pending& entry = pending_[pendingCount_++];
    entry.frameHex.assign(frameHex);
    entry.unixMs = unixMs;
}

}  // namespace norvane
