#pragma once

#include <memory>
#include <string>

#include "decoder/telemetry_state.h"
#include "decoder/window_ops.h"
#include "live/sids_beacon_tap.h"
#include "live/sids_form.h"
#include "live/sids_submitter.h"

namespace norvane {

// The command line's submission to the satellite database: its options, and
// a run that reports on standard error.
struct SidsOptions {
    bool submit = false;
    SidsStation station;
};

enum class OptionRead { NotMine, Read, Bad };
// Reads the submission option at argv[i] (and its value, moving i on).
OptionRead ReadSidsOption(int argc, char** argv, int& i, SidsOptions& options, std::string& problem);

class SidsRun {
public:
    // Nothing, after saying why on standard error, while the station lacks a
    // setting or the queue cannot be used: decoding goes on without it.
    static std::unique_ptr<SidsRun> Start(const SidsOptions& options, const TelemetryState& state);

    // What the reader path is to tell: the beacons pass through here.
    WindowOps& window() { return tap_; }
    // Before each input: "-" or a path, or the KISS server (live).
    void startFile(const std::string& path);
    void startLive();
    // The beacons whose records are out go to the queue.
    void submitPending() { tap_.submitPending(); }
    // Tries what waits once more, then says how it went.
    void finish();

private:
    SidsRun(std::unique_ptr<SidsSubmitter> submitter, const TelemetryState& state);

    std::unique_ptr<SidsSubmitter> submitter_;
    WindowOps noWindow_;
    SidsBeaconTap tap_;
};

}  // namespace norvane
