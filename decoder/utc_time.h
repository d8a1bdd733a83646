#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

// Milliseconds of 9999-12-31 23:59:59.999 UTC: the last moment that the
// four-digit year of a stamp text can show.
inline constexpr std::uint64_t kLastStampMilliseconds = 253402300799999;
// The first and last second whose stamp text has a four-digit year.
inline constexpr std::int64_t kFirstStampSeconds = -62167219200;  // 0000-01-01 00:00:00
inline constexpr std::int64_t kLastStampSeconds = 253402300799;   // 9999-12-31 23:59:59

// "YYYY-MM-DD hh:mm:ss", with ".mmm" appended when `withMilliseconds`, for a
// time counted in milliseconds from 1970-01-01 00:00:00 UTC (no leap
// seconds; earlier times count negative). Years beyond 9999 do not fit.
std::string UtcStampText(std::int64_t milliseconds, bool withMilliseconds);

// Seconds since 1970-01-01 00:00:00 UTC of the text "YYYY-MM-DD?hh:mm:ss",
// where `separators` holds the characters allowed in the "?" place; nothing
// when the text has another shape or is not a real date and time (a 30
// February, an hour 24, a second 60).
std::optional<std::int64_t> ParseUtcDateTime(std::string_view text, std::string_view separators);

}  // namespace norvane
