// The one text form of a value.
#include <gtest/gtest.h>

#include <cmath>

#include "decoder/number_text.h"

namespace norvane {
namespace {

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

}  // namespace
}  // namespace norvane
