#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace norvane {

// Seconds since 1970-01-01 00:00:00 UTC of a record's receive time: "YYYY-MM-DD
// hh:mm:ss" with any characters other than digits in the three places between
// date and time parts, or "DD.MM.YYYY hh:mm:ss". Nothing for any other shape
// (a month-first date cannot be told from a day-first one) or a date or time
// that does not exist.
std::optional<std::int64_t> ReceiveTimeSeconds(std::string_view rxTime);

// The milliseconds of a stamp text that goes on after its seconds with ".mmm",
// as the text of a binary (0x09) stamp does; -1 when it does not.
int StampMilliseconds(std::string_view stampText);

}  // namespace norvane
