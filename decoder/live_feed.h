#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "kiss_reader.h"
#include "kiss_recording.h"
#include "telemetry_state.h"
#include "decode_targets.h"

namespace norvane {

// The receive-time stamp that a live feed writes for `now`:
// "YYYY-MM-DD hh:mm:ss", UTC.
std::string StampTextUtc(std::chrono::system_clock::time_point now);

// Bytes received from a KISS server (or any live stream) into the store, read
// as a file is read: the same splitter, time-stamp and beacon tests. A server
// sends no time, so before a frame whose receive second differs from that of
// the last stamp this feed made, the feed makes a stamp frame of its own
// (command byte 0x00, then the UTC time) and handles it like a received one.
// Every frame is recorded before it is processed, so nothing is shown that
// the recording lacks; without a recorder nothing is recorded. A frame longer
// than the splitter keeps is recorded whole all the same: its bytes go to
// the recording as they arrive, after the stamp of the second it began in.
class LiveFeed {
public:
    LiveFeed(TelemetryState& state, DecodeTargets targets, FrameRecorder* recorder);
    // The splitter calls back into the feed.
    LiveFeed(const LiveFeed&) = delete;
    LiveFeed& operator=(const LiveFeed&) = delete;

    // False once a frame could not be recorded; the feed then takes nothing more.
    bool receive(const std::uint8_t* data, std::size_t size, std::chrono::system_clock::time_point now);
    // The connection ended: the frame it cut off is dropped, so that its rest
    // is not joined to what the next connection sends, and the next bytes are
    // read as the start of a new stream. A long frame whose bytes are in the
    // recording already is ended there and taken as it came (never a beacon),
    // so that the recording stays a KISS log that reads as what was shown.
    void connectionLost();

    bool recordingFailed() const { return failed_; }
    // Frames received (the feed's own stamps not counted) and beacons among them.
    std::uint64_t frames() const { return frames_; }
    std::uint64_t beacons() const { return beacons_; }

private:
    void frameEnded(const std::uint8_t* kept, std::size_t keptSize, std::size_t length);
    void beyondKept(const std::uint8_t* bytes, std::size_t size);
    // Makes the feed's own stamp when the receive second has changed; false
    // when it could not be recorded.
    bool stampIfDue();
    // Records through `write` (nothing without a recorder); false, and the
    // feed takes nothing more, when that fails.
    template <typename Write>
    bool recorded(Write&& write);
    void process(const std::uint8_t* kept, std::size_t keptSize, std::size_t length);

    TelemetryState& state_;
    DecodeTargets targets_;
    FrameRecorder* recorder_;
    KissFrameSplitter splitter_;
    std::chrono::system_clock::time_point now_{};
    std::chrono::sys_seconds lastStamp_{};
    bool stamped_ = false;
    bool failed_ = false;
    bool long_ = false;  // the frame being received outgrew what the splitter keeps
    std::uint64_t frames_ = 0;
    std::uint64_t beacons_ = 0;
};

}  // namespace norvane
