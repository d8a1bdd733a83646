#pragma once

#include <array>
#include <string>

#include "decoder/telemetry_state.h"

namespace norvane {

// One field as the panel shows it: selector caption, value box text, unit
// label text, in UTF-8 (a locale's digits and date words need not be Latin-1).
struct ShownField {
    std::string caption;
    std::string value;
    std::string unit;
};
using ShownFields = std::array<ShownField, kBeaconFields>;

// `text` (UTF-8) followed by blanks up to `width` characters; never shortened.
std::string PadRight(const std::string& text, int width);

// The report's first line, 56 characters.
const std::string& TlmTitleLine();

// The line of the field pair (k, k + 1): caption, value and unit of each,
// padded to their columns, joined by " |  ". No line end.
std::string TlmFieldLine(const ShownField& left, const ShownField& right);

// The whole TLM report in UTF-8: title, rule, the receive time of every
// record in the store, then the fields as the panel shows them, two to a
// line. Every line ends in CR LF.
std::string TlmReport(const TelemetryState& state, const ShownFields& shown);

}  // namespace norvane
