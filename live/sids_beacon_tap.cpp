#include "sids_beacon_tap.h"

#include <chrono>

#include "decoder/receive_time.h"

namespace norvane {

SidsBeaconTap::SidsBeaconTap(WindowOps& window, const TelemetryState& state, SidsSubmitter& submitter)
    : window_(window), state_(state), submitter_(submitter)
{
}

void SidsBeaconTap::startInput(Timing timing, bool ownRecording)
{
    timing_ = timing;
    ownRecording_ = ownRecording;
    staleStamp_ = state_.StampText;
    stale_ = !staleStamp_.empty();
}

void SidsBeaconTap::AddFrameLogLine(int frameLength, const std::string& frameHex)
{
    // Queued before the window (or the record writer after it) sees the
    // beacon, so that nothing shown is missing from the queue.
    if (!ownRecording_) {
        ++counts_.notOwn;
    } else if (timing_ == Timing::Arrival) {
        using namespace std::chrono;
        submitter_.offer(frameHex, duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    } else {
        if (stale_ && state_.StampText != staleStamp_)
            stale_ = false;
        const std::optional<std::int64_t> seconds =
            stale_ ? std::nullopt : ReceiveTimeSeconds(std::string_view(state_.StampText).substr(0, kRxTimeLength));
        if (seconds) {
            const int milliseconds = StampMilliseconds(state_.StampText);
            submitter_.offer(frameHex, *seconds * 1000 + (milliseconds < 0 ? 0 : milliseconds));
        } else {
            ++counts_.untimed;
        }
    }
    window_.AddFrameLogLine(frameLength, frameHex);
}

}  // namespace norvane
