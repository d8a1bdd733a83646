/*
 * Stands between the decoder and the window as a relay, giving each beacon frame a Unix time in
 * milliseconds and keeping it for the submitter before passing the frame on. startInput sets how
 * the next input is timed and records the stamp left over from the input before. AddFrameLogLine
 * either keeps or counts each frame. Kept frames sit in reused slots of pending_ until
 * submitPending is called, or until kMostPending frames are waiting.
 */
#include "sids_beacon_tap.h"

#include <chrono>

#include "decoder/receive_time.h"

namespace norvane {

SidsBeaconTap::SidsBeaconTap(WindowOps& window, const TelemetryState& state, SidsSubmitter& submitter)
    : WindowOpsRelay(window), state_(state), submitter_(submitter)
{
}

void SidsBeaconTap::startInput(Timing timing, bool ownRecording)
{
    timing_ = timing;
    ownRecording_ = ownRecording;
    // The stamp present at the start belongs to the previous input. It times nothing until
    // StampText changes, after which the stale flag is dropped for good.
    staleStamp_ = state_.StampText;
    stale_ = !staleStamp_.empty();
}

namespace {

// Frames kept at most before they are offered without waiting for the
// caller: a load that writes its records only at its end does not hold all
// of its beacons twice.
constexpr std::size_t kMostPending = 1024;

}  // namespace

void SidsBeaconTap::submitPending()
{
    for (std::size_t i = 0; i < pendingCount_; ++i)
        submitter_.offer(pending_[i].frameHex, pending_[i].unixMs);
    pendingCount_ = 0;
}

void SidsBeaconTap::keep(const std::string& frameHex, std::int64_t unixMs)
{
    // Flushing when full keeps pending_ at kMostPending entries or fewer.
    if (pendingCount_ == kMostPending)
        submitPending();
    // A slot is added only when every existing slot is in use. Existing slots are overwritten with
    // assign, which can reuse the string's memory.
    if (pendingCount_ == pending_.size())
        pending_.emplace_back();
    Pending& entry = pending_[pendingCount_++];
    entry.frameHex.assign(frameHex);
    entry.unixMs = unixMs;
}

void SidsBeaconTap::AddFrameLogLine(int frameLength, const std::string& frameHex)
{
    if (!ownRecording_) {
        ++counts_.notOwn;
    } else if (timing_ == Timing::Arrival) {
        using namespace std::chrono;
        keep(frameHex, duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
    } else {
        if (stale_ && state_.StampText != staleStamp_)
            stale_ = false;
        const std::optional<std::int64_t> seconds =
            stale_ ? std::nullopt : ReceiveTimeSeconds(std::string_view(state_.StampText).substr(0, kRxTimeLength));
        if (seconds) {
            const int milliseconds = StampMilliseconds(state_.StampText);
            // A negative millisecond value counts as 0: 100 seconds with 250 ms gives 100250, and
            // 100 seconds with -1 gives 100000.
            keep(frameHex, *seconds * 1000 + (milliseconds < 0 ? 0 : milliseconds));
        } else {
            ++counts_.untimed;
        }
    }
    // Every frame reaches the window, whether or not it was kept.
    window_.AddFrameLogLine(frameLength, frameHex);
}

}  // namespace norvane
