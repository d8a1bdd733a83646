#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "decoder/telemetry_state.h"
#include "decoder/text_memo.h"

namespace norvane {

// Who heard each copy of a record, in load order: names[stations[i]].
struct HeardByList {
    const std::vector<std::uint32_t>& stations;
    const std::vector<std::string>& names;
};

// Writes records as JSON objects, one per line (LF-terminated). Texts are
// read as Latin-1; numbers are written so that they read back as the same
// double. The field captions are turned into keys once, not per record.
class JsonLineWriter {
public:
    explicit JsonLineWriter(const TelemetryState& state);
    // With `heardBy`, the line ends with "heard_by": who heard every copy.
    void append(std::string& out, const TelemetryRecord& record, std::int64_t recordNumber,
                const HeardByList* heardBy = nullptr) const;
    // A value's number text, as the lines write it; `out` has room for 32
    // characters. Other writers that promise the same numbers use it too.
    char* putNumber(char* out, double value) const;

private:
    // `,"caption":` (the first one opens the "fields" object instead).
    std::array<std::string, kBeaconFields> keys_;
    // Room for the longest line before "heard_by", and the texts of recent
    // values: working space that leaves what a line says unchanged.
    mutable std::vector<char> scratch_;
    mutable TextMemo numbers_;
    // Each name that heard a copy, as written and as a JSON string: a beacon
    // heard a million times by a few stations escapes a few names.
    mutable std::vector<std::pair<std::string, std::string>> escapedNames_;
};

// Record `recordNumber` of the store as one JSON line. A load that counted
// each beacon once adds "heard_by": who heard every copy.
std::string RecordJsonLine(const TelemetryState& state, std::int32_t recordNumber);

}  // namespace norvane
