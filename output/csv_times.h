#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "decoder/telemetry_state.h"
#include "output/json_lines.h"

namespace norvane {

// The CSV file for spreadsheets and scripts, shared by the window and the
// command-line decoder: RFC 4180 with a comma between cells and CR LF line
// ends, a header of quoted column names (record, rx_time, link_path, then
// the field captions), and per record its number, receive time, link path
// and the fields' numbers as the JSON lines write them. Texts are UTF-8.
class CsvTimesWriter {
public:
    explicit CsvTimesWriter(const TelemetryState& state);

    std::string header() const { return header_; }
    void append(std::string& out, const TelemetryRecord& record, std::int64_t recordNumber) const;

private:
    std::string header_;
    JsonLineWriter numbers_;
};

// A record's receive time in ISO 8601 UTC, "2017-07-11T12:30:07Z", with the
// stamp's milliseconds when it has them ("...07.250Z"); empty when the
// receive time is unknown or does not read as a date and time.
std::string IsoReceiveTime(const TelemetryRecord& record);

// A link path "SOURCE -> DESTINATION" without the blanks that pad each
// callsign to six characters.
std::string LinkPathWithoutPadding(std::string_view linkPath);

// Hands the whole file for the current store to `sink`, one line at a time.
void WriteCsvTimes(const TelemetryState& state, const std::function<void(const std::string&)>& sink);

}  // namespace norvane
