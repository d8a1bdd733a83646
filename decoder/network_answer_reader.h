#pragma once

#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "answer_item_parser.h"
#include "answer_item_scanner.h"
#include "telemetry_state.h"
#include "text_arena.h"
#include "timed_frames.h"
#include "decode_targets.h"

namespace norvane {

// A saved answer of a ground-station network's telemetry service: a JSON
// array of objects, each with "frame" (hexadecimal digits, no KISS command
// byte), "timestamp" ("2021-01-05T22:28:09Z") and "observer" (who heard it).

// Whether the start of a file looks like such an answer: a JSON array.
bool LooksLikeNetworkAnswer(std::string_view head);

// How an answer was read.
struct AnswerRead {
    SkippedInput skipped;    // items passed over
    std::size_t items = 0;   // complete items, read or passed over
    bool endsEarly = false;  // the input ended before the array's closing bracket
};

// Reads an answer as its bytes arrive, item by item, and keeps of each good
// item only its time, its frame's digits and its observer (the same station
// is kept once), so that a large answer costs a fraction of its size. The
// items are decoded once all are in, oldest first: the service answers
// newest first, and a store filled from it should read as a station's log.
//
// An item that is no object or not well-formed JSON, or whose time is no real
// date and time, or whose frame is empty or not an even number of
// hexadecimal digits is passed over whole. An answer cut short gives every
// item complete before the cut.
class NetworkAnswerReader {
public:
    void feed(std::string_view piece);

    // The end of the input: an item the input ends with is read when it is
    // whole.
    void finish();

    // Hands the items read to ProcessFrame, oldest first, with each observer
    // as the record's AuxText.
    void decode(TelemetryState& state, DecodeTargets targets, const KeepDecoding& keepDecoding = {});

    const AnswerRead& outcome() const { return outcome_; }

private:
    // Keeps the item just parsed, or counts it as skipped.
    void take(AnswerItemParser::Shape shape);
    std::string_view keepObserver(std::string_view observer);

    AnswerItemScanner scanner_;
    AnswerItemParser parser_;
    TextArena texts_;
    std::unordered_set<std::string_view> observers_;  // views of texts_
    std::string_view lastObserver_;
    // Views of texts_, in blocks of a fixed size: a vector of a million that
    // grew by doubling would stop the read for a long copy now and then.
    std::vector<std::vector<TimedFrame>> frameBlocks_;
    AnswerRead outcome_;
};

// Reads an answer held in memory whole; for tests and the fuzz target.
AnswerRead ReadNetworkAnswer(TelemetryState& state, std::string_view text, DecodeTargets targets,
                             const KeepDecoding& keepDecoding = {});

}  // namespace norvane
