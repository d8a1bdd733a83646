#include "number_text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace norvane {

std::string NumberText(double value, char decimalSeparator)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");

    // "%.14e" rounds to exactly 15 significant digits; the fixed-point text is
    // then laid out by hand so that no magnitude ever yields an exponent.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    std::string digits;
    const char* p = buf;
    for (; *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    const int exponent = std::atoi(p + 1);

    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits == "0")
        return "0";  // also for -0: zero carries no sign

    std::string intPart, fracPart;
    const int pointAt = exponent + 1;  // digits before the decimal point
    if (pointAt <= 0) {
        intPart = "0";
        fracPart = std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (pointAt >= static_cast<int>(digits.size())) {
        intPart = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0');
    } else {
        intPart = digits.substr(0, static_cast<std::size_t>(pointAt));
        fracPart = digits.substr(static_cast<std::size_t>(pointAt));
    }

    std::string text = value < 0 ? "-" : "";
    text += intPart;
    if (!fracPart.empty()) {
        text += decimalSeparator;
        text += fracPart;
    }
    return text;
}

}  // namespace norvane
