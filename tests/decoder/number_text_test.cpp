// The one text form of a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "decoder/number_text.h"

namespace norvane {
namespace {

// Values are rounded to 15 significant digits. Trailing zeros are dropped, no exponent is used,
// and the given separator is written with no grouping. For example, 999999999999999.5 rounds up to
// a sixteenth digit, and -0.0 is written as plain "0".
TEST(NumberTextTest, FifteenSignificantDigitsNoTrailingZerosNoExponent)
{
    const struct {
        const char* name;
        double value;
        char separator;
        const char* text;
    } cases[] = {
        {"TX power of raw 2731", 2731 * 0.025 - 68.5, '.', "-0.224999999999994"},
        {"comma separator", -18.5, ',', "-18,5"},
        {"no grouping with a comma", 123456.75, ',', "123456,75"},
        {"zero", 0.0, '.', "0"},
        {"negative zero", -0.0, '.', "0"},
        {"small integer", 3, '.', "3"},
        {"largest timestamp", 4294967295.0, '.', "4294967295"},
        {"smallest int16", -32768, '.', "-32768"},
        {"TX power of raw 65535", 1569.875, '.', "1569.875"},
        {"TX power offset", -68.5, ',', "-68,5"},
        {"binary noise rounded away", 13.775000000000006, '.', "13.775"},
        {"0.1 + 0.2", 0.1 + 0.2, '.', "0.3"},
        {"two thirds", 2.0 / 3.0, '.', "0.666666666666667"},
        {"rounds up into a new digit", 9.9999999999999999, '.', "10"},
        {"999999999999999.5", 999999999999999.5, '.', "1000000000000000"},
        {"small magnitude", 1e-7, '.', "0.0000001"},
        {"small with fifteen digits", 0.000123456789012345678, '.', "0.000123456789012346"},
        {"tiny negative", -1.5e-20, '.', "-0.000000000000000000015"},
        {"large magnitude rounded", 1234567890123456789.0, '.', "1234567890123460000"},
        {"1e20", 1e20, '.', "100000000000000000000"},
        {"negative fraction below one", -0.5, ',', "-0,5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NumberText(c.value, c.separator), c.text) << c.name;
}

// The value rounded to 15 significant digits by printf, laid out without an
// exponent: a second route to the same text.
std::string PrintfText(double value)
{
    char buffer[64];
    // %.14e gives one digit before the point and fourteen after, 15 significant digits rounded by
    // the C library. fabs leaves the sign to be added below.
    std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(value));
    std::string digits;
    // The characters before 'e', without the point, are the significant digits.
    const char* e = std::strchr(buffer, 'e');
    for (const char* c = buffer; c < e; ++c)
        if (*c != '.')
            digits += *c;
    // After trailing zeros are removed, a zero value leaves just "0".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    if (digits == "0")
        return "0";
    // pointAt is the number of digits before the point. 1.23e+02 gives 3, so "123". 1.5e-07 gives
    // -6, so "0." followed by six zeros and "15".
    const int pointAt = std::atoi(e + 1) + 1;
    std::string text = value < 0 ? "-" : "";
    const int n = static_cast<int>(digits.size());
    // The three layouts are: all digits after "0." and leading zeros, a whole number padded with
    // zeros, or the point among the digits.
    if (pointAt <= 0)
        text += "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    else if (pointAt >= n)
        text += digits + std::string(static_cast<std::size_t>(pointAt - n), '0');
    else
        text += digits.substr(0, static_cast<std::size_t>(pointAt)) + "." + digits.substr(static_cast<std::size_t>(pointAt));
    return text;
}

// Every raw value of a TX power field, and random doubles of every magnitude.
TEST(NumberTextTest, AgreesWithPrintfRounding)
{
    std::vector<double> values;
    // These are all 65536 raw TX power values, scaled by 0.025 and offset by -68.5 as in the first
    // test.
    for (int raw = 0; raw <= 65535; ++raw)
        values.push_back(raw * 0.025 - 68.5);
    // A fixed seed gives the same values on every run.
    std::mt19937_64 random(11);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_real_distribution<double> mantissa(-10.0, 10.0);
    for (int i = 0; i < 200000; ++i)
        values.push_back(mantissa(random) * std::pow(10.0, exponent(random)));
    // Near a half in the 16th digit, and next to powers of ten.
    for (double base : {1.000000000000005, 2.345678901234565, 9.999999999999995, 0.1000000000000005}) {
        for (int e = -7; e <= 15; ++e) {
            double v = base * std::pow(10.0, e);
            for (int step = 0; step < 8; ++step, v = std::nextafter(v, 1e300))
                values.push_back(v);
        }
    }
    // Values just under and over each power of ten are where the digit count changes.
    for (int e = -7; e <= 15; ++e) {
        const double power = std::pow(10.0, e);
        values.insert(values.end(), {std::nextafter(power, 0.0), power, std::nextafter(power, 1e300)});
    }
    // Written without an exponent, these give some of the longest texts, and every text must fit
    // within kMaxNumberText.
    for (double extreme : {std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::min()})
        values.insert(values.end(), {extreme, -extreme});
    int failures = 0;
    for (double value : values) {
        // Whole numbers under 1e15 are left out. Whole numbers from 1e15 up are still compared.
        if (std::trunc(value) == value && std::fabs(value) < 1e15)
            continue;  // whole numbers take their own path
        const std::string text = NumberText(value, '.');
        EXPECT_LE(text.size(), kMaxNumberText);
        // Only the first ten mismatches are reported, but every value is still checked.
        if (text != PrintfText(value) && ++failures <= 10)
            ADD_FAILURE() << std::hexfloat << value << ": " << text << " vs " << PrintfText(value);
    }
}

// A memo hands back remembered texts: they must be the texts of the values
// asked for now, through repeats, entries pushed out by other values and
// values that share an entry.
TEST(NumberTextMemoTest, GivesTheTextOfEveryValueAsWriteNumberTextDoes)
{
    std::vector<double> values;
    // A step of 7 gives 9363 distinct values.
    for (int raw = 0; raw <= 65535; raw += 7)
        values.push_back(raw * 0.025 - 68.5);  // more distinct values than the memo holds
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> wide(-1e6, 1e6);
    for (int i = 0; i < 5000; ++i)
        values.push_back(wide(random));
    // NaN, the infinities and the signed zeros are checked only against what NumberText gives
    // them.
    values.insert(values.end(), {0.0, -0.0, 3.0, -32768.0, 1e20, 1e-300, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                                 0.000123456789012345678});
    // Three shuffled passes put repeats at random distances. Some find their entry still held,
    // others come after it was pushed out.
    std::vector<std::size_t> order;
    for (int pass = 0; pass < 3; ++pass)
        for (std::size_t i = 0; i < values.size(); ++i)
            order.push_back(i);
    std::shuffle(order.begin(), order.end(), random);

    // Each separator gets its own memo, and its texts must use the separator it was built with.
    for (char separator : {'.', ','}) {
        NumberTextMemo memo(separator);
        int failures = 0;
        for (std::size_t i : order) {
            char buffer[kMaxNumberText];
            // write returns the length it filled; no terminator is read.
            const std::string text(buffer, memo.write(buffer, values[i]));
            if (text != NumberText(values[i], separator) && ++failures <= 10)
                ADD_FAILURE() << std::hexfloat << values[i] << ": " << text;
        }
    }
}

}  // namespace
}  // namespace norvane
