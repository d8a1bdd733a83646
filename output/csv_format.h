#pragma once

#include <functional>
#include <string>

#include "decoder/number_text.h"
#include "decoder/telemetry_state.h"

namespace norvane {

// The CSV file's bytes, shared by the window and the command-line decoder:
// a header of every field caption followed by ";", then one line per record
// with the number text of each field followed by ";". Lines end in CR LF.
std::string CsvHeaderLine(const TelemetryState& state);
std::string CsvRecordLine(const TelemetryRecord& record, char decimalSeparator);
// The same line appended to `out`, for writers of many lines: they reuse one
// buffer and one memory of number texts.
void AppendCsvRecordLine(std::string& out, const TelemetryRecord& record, NumberTextMemo& numbers);

// Hands the whole file for the current store to `sink`, one line at a time,
// so that a large store is never held twice in memory.
void WriteCsv(const TelemetryState& state, char decimalSeparator, const std::function<void(const std::string&)>& sink);

}  // namespace norvane
