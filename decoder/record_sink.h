#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "telemetry_state.h"

namespace norvane {

enum class LoadKind { Files, Live };

// Where an input's beacons take their receive time from: the stamps before
// them in the input (a log), or the moment they arrive (a connection, a
// stream read as it is written).
enum class ReceiveTimes { FromStamps, FromArrival };

// One input of a load as the sinks hear of it.
struct InputStart {
    std::string path;  // as given: a file, "-" for standard input, a connection's recording or server
    // Who heard the input's beacons where a record names no observer: the
    // file's name, the recording's or the server's (state.SourceName).
    std::string name;
    ReceiveTimes times = ReceiveTimes::FromStamps;
    // Received by this station (a KISS log or a connection) rather than
    // gathered from other stations (a frame export or network answer).
    bool ownRecording = true;
    // The store's number of the input's first record when it starts.
    std::int32_t firstRecord = 1;
};

// What a sink says of itself, for a status line or a log.
struct SinkStatus {
    enum class State { Idle, Sending, Waiting, Refused, Ended };
    State state = State::Idle;
    std::uint64_t waiting = 0;  // records or frames not yet delivered
    std::string reason;         // why it refused or stopped, in its own words
};

// A place the records of a load go: a text written to a stream, a database,
// a frame submission, the window's views. A load tells every sink the same
// events in the same order; a sink reads the shared store by reference and
// keeps no copy of it. Every event does nothing by default, so a sink takes
// only the events it needs.
class RecordSink {
public:
    virtual ~RecordSink() = default;

    // A new load begins; its store is empty (but for a load kept in the
    // store that is handed to one more sink: LoadReplay).
    virtual void loadStarted(const TelemetryState& /*state*/, LoadKind /*kind*/) {}
    // An input of the load begins; its frames follow.
    virtual void inputStarted(const TelemetryState& /*state*/, const InputStart& /*input*/) {}
    // A beacon frame was taken from the input, before its record is decoded:
    // state.FrameHex holds it and state.StampText the last receive stamp.
    // Told only to sinks whose takesBeacons() is true (it may not change):
    // the reader tells it for every beacon, and a call to each sink that
    // ignores it would cost a plain decode a few percent.
    virtual void beaconTaken(const TelemetryState& /*state*/) {}
    virtual bool takesBeacons() const { return false; }
    // Records first..last of the store are final: settled and, where asked,
    // counted once. A load that streams through the store and counts each
    // beacon once gives a sink that names who heard every copy
    // (namesWhoHeard) its records only when the load ends (RecordRelease); a
    // store that keeps its load (the window's) gives them as they come. False
    // when the sink failed for good (a write that failed, a refusal): the
    // load's output has failed.
    virtual bool recordsFinal(TelemetryState& /*state*/, std::int32_t /*first*/, std::int32_t /*last*/) { return true; }
    // The load has ended: nothing more comes. False as for recordsFinal.
    virtual bool loadEnded(TelemetryState& /*state*/) { return true; }

    // Whether the sink names who heard every copy of a beacon, which is known
    // only once the load has ended.
    virtual bool namesWhoHeard() const { return false; }
    virtual SinkStatus status() const { return {}; }
    // Ends what the sink does by `deadline`: what it could not deliver stays
    // where it keeps it (on disk) or is counted as lost.
    virtual void stop(std::chrono::steady_clock::time_point /*deadline*/) {}
};

// Hands each event to every sink of a list, in the order they were added.
// The list does not own its sinks.
class RecordSinks final : public RecordSink {
public:
    void add(RecordSink& sink);
    void remove(RecordSink& sink);
    bool empty() const { return sinks_.empty(); }
    // Whether a sink of the list takes beacon frames: the readers skip the
    // call for every beacon when none does.
    bool takesBeacons() const override { return !beaconSinks_.empty(); }
    const std::vector<RecordSink*>& sinks() const { return sinks_; }

    void loadStarted(const TelemetryState& state, LoadKind kind) override;
    void inputStarted(const TelemetryState& state, const InputStart& input) override;
    void beaconTaken(const TelemetryState& state) override;
    // Every sink gets the records, also after one has failed.
    bool recordsFinal(TelemetryState& state, std::int32_t first, std::int32_t last) override;
    bool loadEnded(TelemetryState& state) override;
    bool namesWhoHeard() const override;
    void stop(std::chrono::steady_clock::time_point deadline) override;

private:
    std::vector<RecordSink*> sinks_;
    std::vector<RecordSink*> beaconSinks_;  // those of sinks_ that take beacon frames
};

}  // namespace norvane
