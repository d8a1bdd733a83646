#include "number_text.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace norvane {

namespace {

// Powers of ten from 1e-6 to 1e15, to find a value's decimal exponent.
constexpr double kPowers[] = {1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0, 1e1, 1e2, 1e3, 1e4,
                              1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
constexpr int kFirstPower = -6;
// 1e0 to 1e20, every one an exact double.
constexpr double kScales[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                              1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};

// The decimal exponent of `a` (1e-6 <= a < 1e15): the binary exponent times
// log10(2) gives it or one less, and the table settles which.
int DecimalExponent(double a)
{
    const int binary = static_cast<int>((std::bit_cast<std::uint64_t>(a) >> 52) & 0x7FF) - 1023;
    int guess = (binary * 1233) >> 12;  // floor(binary * log10(2)) in this range
    if (a >= kPowers[guess + 1 - kFirstPower])
        ++guess;
    return guess;
}

// Writes the digits of n (> 0) without its trailing zeros; returns how many
// that is.
std::size_t DigitsWithoutTrailingZeros(std::uint64_t n, char (&digits)[15])
{
    // Constant divisors, so that each test is a multiplication. Halving
    // steps drop up to 15 zeros.
    auto drop = [&]<std::uint64_t Power>() {
        if (n % Power == 0)
            n /= Power;
    };
    drop.template operator()<100000000>();
    drop.template operator()<10000>();
    drop.template operator()<100>();
    drop.template operator()<10>();
    return static_cast<std::size_t>(std::to_chars(digits, digits + 15, n).ptr - digits);
}

// The significant digits of `a` (> 0) rounded to 15, and the decimal exponent
// of the first one. Trailing zeros may or may not be left.
std::size_t RoundedDigits(double a, char (&digits)[15], int& exponent)
{
    // Fast path: scale by an exact power of ten so that the 15 digits are the
    // integer part. The product is off by at most 0.12 (half a step of a
    // double below 1e15), so unless its fraction lies near one half, rounding
    // it rounds the exact value the same way.
    if (a >= kPowers[0] && a < 1e15) {
        const int guess = DecimalExponent(a);
        const double scaled = a * kScales[14 - guess];
        if (scaled >= 1e14 && scaled <= 1e15) {
            const auto whole = static_cast<std::uint64_t>(scaled);
            const double fraction = scaled - static_cast<double>(whole);
            if (std::fabs(fraction - 0.5) > 0.2) {
                std::uint64_t n = whole + (fraction > 0.5 ? 1 : 0);
                exponent = guess;
                if (n >= 1000000000000000u) {  // rounded up into a new digit
                    n /= 10;
                    ++exponent;
                }
                return DigitsWithoutTrailingZeros(n, digits);
            }
        }
    }

    // Scientific form with 14 decimals rounds to exactly 15 significant
    // digits.
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, a, std::chars_format::scientific, 14).ptr;
    const std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e = text.find('e');
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), end, exponent);
    std::size_t count = 0;
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            digits[count++] = text[i];
    return count;
}

// Whole numbers of up to 15 digits are their own rounding; most fields are
// such counts, so they skip the general path. -0 becomes 0 here. Returns
// nullptr for any other value.
char* WriteWholeNumber(char* out, double value)
{
    if (std::fabs(value) < 1e15) {
        const auto whole = static_cast<std::int64_t>(value);
        if (static_cast<double>(whole) == value)
            return std::to_chars(out, out + kMaxNumberText, whole).ptr;
    }
    return nullptr;
}

}  // namespace

char* WriteNumberText(char* out, double value, char decimalSeparator)
{
    if (!std::isfinite(value)) {
        const std::string_view text = std::isnan(value) ? "NaN" : (value < 0 ? "-Infinity" : "Infinity");
        return std::copy(text.begin(), text.end(), out);
    }

    if (char* end = WriteWholeNumber(out, value))
        return end;

    char digits[15];
    int exponent = 0;
    std::size_t count = RoundedDigits(std::fabs(value), digits, exponent);
    while (count > 1 && digits[count - 1] == '0')
        --count;
    if (count == 1 && digits[0] == '0') {
        *out++ = '0';
        return out;
    }

    if (value < 0)
        *out++ = '-';
    const int pointAt = exponent + 1;  // digits before the decimal point
    const auto n = static_cast<int>(count);
    if (pointAt <= 0) {
        *out++ = '0';
        *out++ = decimalSeparator;
        out = std::fill_n(out, -pointAt, '0');
        out = std::copy_n(digits, count, out);
    } else if (pointAt >= n) {
        out = std::copy_n(digits, count, out);
        out = std::fill_n(out, pointAt - n, '0');
    } else {
        out = std::copy_n(digits, pointAt, out);
        *out++ = decimalSeparator;
        out = std::copy(digits + pointAt, digits + count, out);
    }
    return out;
}

void AppendNumberText(std::string& out, double value, char decimalSeparator)
{
    char buffer[kMaxNumberText];
    out.append(buffer, WriteNumberText(buffer, value, decimalSeparator));
}

std::string NumberText(double value, char decimalSeparator)
{
    std::string text;
    AppendNumberText(text, value, decimalSeparator);
    return text;
}

char* NumberTextMemo::write(char* out, double value)
{
    if (!std::isfinite(value))
        return WriteNumberText(out, value, separator_);
    if (char* end = WriteWholeNumber(out, value))
        return end;
    return memo_.write(out, value, [&](char* at) { return WriteNumberText(at, value, separator_); });
}

}  // namespace norvane
