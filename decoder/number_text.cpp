#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace norvane {

void AppendNumberText(std::string& out, double value, char decimalSeparator)
{
    if (!std::isfinite(value)) {
        out += std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
        return;
    }

    // Whole numbers of up to 15 digits are their own rounding; most fields
    // are such counts, so they skip the general path. -0 becomes 0 here.
    if (std::fabs(value) < 1e15 && std::trunc(value) == value) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int64_t>(value)).ptr;
        out.append(buffer, end);
        return;
    }

    // Scientific form with 14 decimals rounds to exactly 15 significant
    // digits; the fixed-point text is then laid out by hand so that no
    // magnitude ever yields an exponent.
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, 14).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), end, exponent);

    char digits[15];
    std::size_t count = 0;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits[count++] = text[i];
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (count == 1 && digits[0] == '0') {
        out += '0';
        return;
    }

    if (value < 0)
        out += '-';
    const int pointAt = exponent + 1;  // digits before the decimal point
    const auto n = static_cast<int>(count);
    if (pointAt <= 0) {
        out += '0';
        out += decimalSeparator;
        out.append(static_cast<std::size_t>(-pointAt), '0');
        out.append(digits, count);
    } else if (pointAt >= n) {
        out.append(digits, count);
        out.append(static_cast<std::size_t>(pointAt - n), '0');
    } else {
        out.append(digits, static_cast<std::size_t>(pointAt));
        out += decimalSeparator;
        out.append(digits + pointAt, count - static_cast<std::size_t>(pointAt));
    }
}

std::string NumberText(double value, char decimalSeparator)
{
    std::string text;
    AppendNumberText(text, value, decimalSeparator);
    return text;
}

}  // namespace norvane
