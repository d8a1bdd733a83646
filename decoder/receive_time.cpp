/*
 * Turns receive time texts into seconds since 1970 UTC by rewriting either accepted date order
 * into one form for ParseUtcDateTime, and reads the milliseconds that some stamp texts carry.
 */
#include "receive_time.h"

#include <algorithm>

#include "utc_time.h"

namespace norvane {
namespace {

constexpr std::size_t kStampLength = 19;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<std::int64_t> ReceiveTimeSeconds(std::string_view rxTime)
{
    if (rxTime.size() != kStampLength)
        return std::nullopt;
    // Rewritten as "YYYY-MM-DD hh:mm:ss", so that one parser checks every date.
    char text[kStampLength];
    const bool dayFirst = rxTime[2] == '.' && rxTime[5] == '.';
    // "11.07.2017 12:34:56" becomes "2017-07-11 12:34:56": the year is moved first, then the
    // month, then the day.
    if (dayFirst) {
        std::copy(rxTime.begin() + 6, rxTime.begin() + 10, text);
        text[5] = rxTime[3];
        text[6] = rxTime[4];
        text[8] = rxTime[0];
        text[9] = rxTime[1];
    } else {
        // Digits in a separator's place mark another shape, which is refused.
        if (IsDigit(rxTime[4]) || IsDigit(rxTime[7]))
            return std::nullopt;
        std::copy(rxTime.begin(), rxTime.begin() + 10, text);
    }
    if (IsDigit(rxTime[10]))
        return std::nullopt;
    text[4] = '-';
    text[7] = '-';
    text[10] = ' ';
    std::copy(rxTime.begin() + 11, rxTime.end(), text + 11);
    return ParseUtcDateTime(std::string_view(text, kStampLength), " ");
}

int StampMilliseconds(std::string_view stampText)
{
    // "2017-07-11 12:34:56.789" gives 789; any characters after the third digit are ignored.
    if (stampText.size() < kStampLength + 4 || stampText[kStampLength] != '.')
        return -1;
    int milliseconds = 0;
    for (std::size_t i = kStampLength + 1; i < kStampLength + 4; ++i) {
        if (!IsDigit(stampText[i]))
            return -1;
        milliseconds = milliseconds * 10 + (stampText[i] - '0');
    }
    return milliseconds;
}

}  // namespace norvane
