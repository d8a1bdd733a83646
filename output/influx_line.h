#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/telemetry_state.h"
#include "same_time_counter.h"
#include "output/json_lines.h"

namespace norvane {

// Records as points of a time-series database, in its line protocol (LF line
// ends): measurement "norvane_com"; tags "heard_by" and "source"; the 24
// values as float fields; a time in nanoseconds.
inline constexpr std::string_view kInfluxMeasurement = "norvane_com";

// A caption as a field key: lower case, each run of characters other than
// letters and digits one "_" ("TX Power refl" -> "tx_power_refl").
std::string InfluxFieldKey(std::string_view caption);

// A tag value of Latin-1 bytes as the line protocol carries it: UTF-8, with
// ",", "=" and blanks escaped; control characters and a backslash at the end
// (it would escape the character after the value) become "?".
void AppendInfluxTag(std::string& out, std::string_view latin1);

// The time of a record's point before its same-time offset, in nanoseconds
// since 1970 (UTC): the receive time with its milliseconds; for a record
// without a receive time that parses (or one beyond what nanoseconds count),
// its beacon's Timestamp field.
std::int64_t PointTimeNanoseconds(const TelemetryRecord& record);

class InfluxLineWriter {
public:
    explicit InfluxLineWriter(const TelemetryState& state);

    // A new input begins: same-time offsets count from 0 again.
    void startInput() { sameTime_.clear(); }

    // Appends the point of record `n` of the store. Who heard it is the
    // observer its input names, else `sourceName` (its input's name); a load
    // that counted each beacon once names the first station that heard the
    // beacon and adds the field "heard_by_count".
    void append(std::string& out, const TelemetryState& state, std::int32_t n, std::string_view sourceName);

private:
    const std::string& tagsOf(const TelemetryState& state, const TelemetryRecord& record, std::int32_t n,
                              std::string_view sourceName, std::size_t& copies);

    JsonLineWriter numbers_;                        // the JSON lines' number text
    std::array<std::string, kBeaconFields> keys_;   // "key=", then ",key=" for the rest
    SameTimeCounter sameTime_;
    std::vector<char> scratch_;
    // Most records share who heard them with the one before.
    std::string lastHeardBy_;
    std::string lastSource_;
    std::string tags_;  // the measurement and the tags
    std::uint64_t tagsKey_ = 0;
    // Records of one receive second come in runs.
    std::string lastRxTime_;
    std::optional<std::int64_t> lastReceived_;
};

}  // namespace norvane
