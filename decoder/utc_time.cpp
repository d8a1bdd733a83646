/*
 * Converts between counts of seconds or milliseconds since 1970-01-01 UTC and the text "YYYY-MM-DD
 * hh:mm:ss". Both directions go through days counted on the proleptic Gregorian calendar. Parsing
 * accepts only that exact layout with valid field ranges.
 */
#include "utc_time.h"

#include <cstdio>

namespace norvane {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back (the
// era-based method: 400-year eras of 146097 days).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Counting years from March puts the leap day last, so January and February belong to the year
    // before; 2000-03-01 gives era 5, yoe 0, doy 0 and 5 * 146097 - 719468 = 11017.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    // (153 * mp + 2) / 5 counts the days before month mp from March; April (mp 1) gives 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

CivilDate CivilFromDays(std::int64_t z)
{
    // 719468 moves day 0 to 0000-03-01, the start of an era.
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    // January and February come back to the next civil year.
    return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool IsLeapYear(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(std::int64_t year, unsigned month)
{
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must lie in 1..12, which ParseUtcDateTime checks before calling.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The number in text[from, from + count), digits only.
std::optional<unsigned> Digits(std::string_view text, std::size_t from, std::size_t count)
{
    unsigned value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
    }
    return value;
}

}  // namespace

std::string UtcStampText(std::int64_t milliseconds, bool withMilliseconds)
{
    // Floor division, so that a time before 1970 lies in the day it belongs to.
    const auto floorDiv = [](std::int64_t a, std::int64_t b) { return a / b - (a % b < 0); };
    // -1 ms gives seconds -1, days -1, ofDay 86399, so "1969-12-31 23:59:59" with ".999".
    const std::int64_t seconds = floorDiv(milliseconds, 1000);
    const std::int64_t days = floorDiv(seconds, 86400);
    const CivilDate date = CivilFromDays(days);
    const auto ofDay = static_cast<unsigned>(seconds - days * 86400);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02u-%02u %02u:%02u:%02u", static_cast<long long>(date.year), date.month,
                  date.day, ofDay / 3600, ofDay / 60 % 60, ofDay % 60);
    std::string stamp(text);
    if (withMilliseconds) {
        std::snprintf(text, sizeof text, ".%03u", static_cast<unsigned>(milliseconds - seconds * 1000));
        stamp += text;
    }
    return stamp;
}

std::optional<std::int64_t> ParseUtcDateTime(std::string_view text, std::string_view separators)
{
    // text[10] may be any character of `separators`, and only text of exactly 19 characters is
    // read.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || separators.find(text[10]) == std::string_view::npos ||
        text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const auto year = Digits(text, 0, 4);
    const auto month = Digits(text, 5, 2);
    const auto day = Digits(text, 8, 2);
    const auto hour = Digits(text, 11, 2);
    const auto minute = Digits(text, 14, 2);
    const auto second = Digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second)
        return std::nullopt;
    // Days are checked against the month's length, so 2023-02-29 and a second of 60 are rejected.
    if (*month < 1 || *month > 12 || *day < 1 || *day > DaysInMonth(*year, *month) || *hour > 23 || *minute > 59 ||
        *second > 59)
        return std::nullopt;
    // Negative for times before 1970.
    return DaysFromCivil(*year, *month, *day) * 86400 + *hour * 3600 + *minute * 60 + *second;
}

}  // namespace norvane
