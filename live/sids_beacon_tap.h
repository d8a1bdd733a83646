#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/telemetry_state.h"
#include "decoder/window_ops.h"
#include "sids_submitter.h"

namespace norvane {

// Hands every beacon frame that the reader path decodes to the submitter, on
// its way to the window (or to nothing, on the command line): it stands in
// for the window's operations and passes each one on. The frames are kept
// until submitPending(), which the caller calls once their records are out,
// so that queueing them never delays what is shown.
//
// A live frame's time is its arrival, to the millisecond. A recording's
// beacon takes the receive time of the stamp before it, as its record does;
// one without a stamp in its input is counted and not submitted, as is a
// beacon of an input that is not this station's own recording.
class SidsBeaconTap : public WindowOpsRelay {
public:
    enum class Timing { Arrival, Stamps };

    SidsBeaconTap(WindowOps& window, const TelemetryState& state, SidsSubmitter& submitter);

    // A new input begins, timed by `timing`; with stamps, only its own stamps
    // time its beacons. `ownRecording`: whether its frames were received by
    // this station.
    void startInput(Timing timing, bool ownRecording);

    struct Counts {
        std::uint64_t untimed = 0;   // beacons without a receive time
        std::uint64_t notOwn = 0;    // beacons of inputs that others received
    };
    Counts counts() const { return counts_; }

    // Offers the frames kept since the last call to the submitter.
    void submitPending();

    void AddFrameLogLine(int frameLength, const std::string& frameHex) override;

private:
    void keep(const std::string& frameHex, std::int64_t unixMs);

    const TelemetryState& state_;
    SidsSubmitter& submitter_;
    Timing timing_ = Timing::Arrival;
    bool ownRecording_ = true;
    // The stamp left from the input before: it times none of this input's beacons.
    std::string staleStamp_;
    bool stale_ = false;
    Counts counts_;
    struct Pending {
        std::string frameHex;
        std::int64_t unixMs = 0;
    };
    std::vector<Pending> pending_;
    std::size_t pendingCount_ = 0;  // entries of pending_ in use; the rest keep their memory
};

}  // namespace norvane
