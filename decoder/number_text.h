#pragma once

#include <cstddef>
#include <string>

#include "text_memo.h"

namespace norvane {

// The one text form of a value: rounded to 15 significant digits, trailing
// zeros and a bare separator dropped, "-" for negative values, no grouping,
// never an exponent.
std::string NumberText(double value, char decimalSeparator);

// The same text appended to `out`, for writers that build long lines.
void AppendNumberText(std::string& out, double value, char decimalSeparator);

// The longest text: the digits of the largest double, a sign and a point;
// or "0.", 323 zeros and the digits of the smallest.
inline constexpr std::size_t kMaxNumberText = 360;

// The same text written at `out`, which has room for kMaxNumberText
// characters; returns the end of what was written.
char* WriteNumberText(char* out, double value, char decimalSeparator);

// WriteNumberText that remembers the texts of recent fractional values
// (whole numbers are quick to write and are not kept).
class NumberTextMemo {
public:
    explicit NumberTextMemo(char decimalSeparator) : separator_(decimalSeparator) {}

    // As WriteNumberText: `out` has room for kMaxNumberText characters.
    char* write(char* out, double value);

private:
    TextMemo memo_;
    char separator_;
};

}  // namespace norvane
