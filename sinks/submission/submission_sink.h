#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decoder/record_sink.h"
#include "frame_submitter.h"

namespace norvane {

// Hands every beacon frame of a load to the frame submitter. The frames are
// kept until their records are final, so that queueing them never delays
// what is shown or written.
//
// A frame that arrives live is timed by its arrival, to the millisecond. A
// recording's beacon takes the receive time of the stamp before it, as its
// record does; one without a stamp in its input is counted and not
// submitted, as is a beacon of an input that other stations received.
class SubmissionSink : public RecordSink {
public:
    explicit SubmissionSink(FrameSubmitter& submitter) : submitter_(submitter) {}

    void inputStarted(const TelemetryState& state, const InputStart& input) override;
    void beaconTaken(const TelemetryState& state) override;
    bool takesBeacons() const override { return true; }
    bool recordsFinal(TelemetryState& state, std::int32_t first, std::int32_t last) override;
    bool loadEnded(TelemetryState& state) override;
    SinkStatus status() const override;
    // Queues the frames kept so far, then has the submitter make its last
    // try by `deadline`; what it could not send stays in the queue.
    void stop(std::chrono::steady_clock::time_point deadline) override;

    struct Counts {
        std::uint64_t untimed = 0;  // beacons without a receive time
        std::uint64_t notOwn = 0;   // beacons of inputs that others received
        std::uint64_t outOfRange = 0;  // beacons stamped before 2000 or after tomorrow
    };
    Counts counts() const { return counts_; }

    // Offers the frames kept so far to the submitter.
    void submitPending();

private:
    void keep(const std::string& frameHex, std::int64_t unixMs);

    FrameSubmitter& submitter_;
    ReceiveTimes times_ = ReceiveTimes::FromArrival;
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
