#pragma once

#include <cstdint>
#include <vector>

#include "record_sink.h"

namespace norvane {

// The inputs of the load in a store that keeps its records (the window's),
// as its sinks heard of them, so that a sink that comes later can be handed
// the same load (LoadReplay).
class LoadLog : public RecordSink {
public:
    void loadStarted(const TelemetryState& state, LoadKind kind) override;
    void inputStarted(const TelemetryState& state, const InputStart& input) override;

    bool started() const { return started_; }
    LoadKind kind() const { return kind_; }
    const std::vector<InputStart>& inputs() const { return inputs_; }

private:
    bool started_ = false;
    LoadKind kind_ = LoadKind::Files;
    std::vector<InputStart> inputs_;
};

// Hands the load that a LoadLog saw to one more sink, as its own sinks were
// told it: a load started, each input with its records, the load ended; a
// slice of records at a time, so that a window stays responsive meanwhile.
class LoadReplay {
public:
    // The load's records are those of the store now. A load that goes on
    // (`ongoing`: a connection's) is not told to have ended.
    LoadReplay(const LoadLog& log, const TelemetryState& state, bool ongoing = false);

    // Tells `sink` of up to `most` more records; false once the whole load
    // has been told, or the sink failed.
    bool step(TelemetryState& state, RecordSink& sink, std::int32_t most);
    bool done() const { return done_; }

private:
    LoadKind kind_;
    std::vector<InputStart> inputs_;
    std::int32_t last_;
    bool ongoing_;
    std::int32_t next_ = 1;
    std::size_t input_ = 0;  // inputs told so far
    bool started_ = false;
    bool done_ = false;
};

}  // namespace norvane
