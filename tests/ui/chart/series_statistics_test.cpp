// The arithmetic behind the chart's statistics and the title of a saved chart.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ui/chart/chart_fixture.h"
#include "ui/chart/export_title.h"
#include "ui/chart/series_statistics.h"

namespace norvane {
namespace {

using testing::StampedStore;

TEST(SeriesStatistics, KnownSets)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        SeriesStatistics expected;
    };
    const Case cases[] = {
        {"none", {}, {0, 0.0, 0.0, 0.0, 0.0}},
        {"one value has no spread", {-18.5}, {1, -18.5, -18.5, -18.5, 0.0}},
        // Sum of squared distances 32 over 7.
        {"textbook set", {2, 4, 4, 4, 5, 5, 7, 9}, {8, 2, 9, 5, std::sqrt(32.0 / 7.0)}},
        {"order does not matter", {9, 2, 5, 4, 7, 4, 5, 4}, {8, 2, 9, 5, std::sqrt(32.0 / 7.0)}},
        // A one-pass sum of squares loses this spread to the size of the values.
        {"small spread far from zero", {1e9 + 1, 1e9 + 2, 1e9 + 3}, {3, 1e9 + 1, 1e9 + 3, 1e9 + 2, 1.0}},
        {"all alike", {0.1, 0.1, 0.1}, {3, 0.1, 0.1, 0.1, 0.0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SeriesStatistics got = StatisticsOf(c.values);
        EXPECT_EQ(got.count, c.expected.count);
        EXPECT_EQ(got.minimum, c.expected.minimum);
        EXPECT_EQ(got.maximum, c.expected.maximum);
        EXPECT_DOUBLE_EQ(got.mean, c.expected.mean);
        EXPECT_NEAR(got.standardDeviation, c.expected.standardDeviation, 1e-12);
    }
}

TEST(ReceiveTimes, TheFirstAndLastReadableStampAmongTheRows)
{
    const TelemetryState state = StampedStore({"", "2017-07-11 12:30:07", "garbled", "11.07.2017 12:40:00", "2017-07-12 00:00:01", ""});
    const std::int64_t at1230 = 1499776207, at1240 = 1499776800, nextDay = 1499817601;
    struct Case {
        int first, last;
        std::optional<std::int64_t> from, to;
    };
    const Case cases[] = {
        {1, 6, at1230, nextDay},   // records without a readable stamp at both ends are passed over
        {2, 4, at1230, at1240},    // either form of date
        {3, 3, std::nullopt, std::nullopt},
        {4, 4, at1240, at1240},
        {5, 9, nextDay, nextDay},  // rows past the store are not read
        {1, 1, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "rows " << c.first << ".." << c.last);
        const ReceiveTimeSpan got = ReceiveTimesOf(state, c.first, c.last);
        EXPECT_EQ(got.first, c.from);
        EXPECT_EQ(got.last, c.to);
    }
}

TEST(ChartExportTitle, NamesTheSeriesTheLogAndTheRangeShown)
{
    const std::int64_t at1230 = 1499776207, at1240 = 1499776800;
    struct Case {
        QStringList names;
        QString log;
        RowsInView rows;
        ReceiveTimeSpan times;
        QString expected;
    };
    const Case cases[] = {
        {{"Active COM"}, "/logs/pass 1.kss", {1, 48}, {at1230, at1240},
         "Active COM\npass 1.kss \u2014 records 1 to 48 \u2014 2017-07-11 12:30:07 to 2017-07-11 12:40:00 UTC"},
        {{"Active COM", "TX Power refl (dBm)"}, "/logs/pass.kss", {7, 7}, {at1230, at1230},
         "Active COM, TX Power refl (dBm)\npass.kss \u2014 record 7 \u2014 2017-07-11 12:30:07 UTC"},
        {{"MCU Temp (C)"}, "", {3, 9}, {}, "MCU Temp (C)\nrecords 3 to 9"},
        {{"Reboots"}, "/logs/empty.kss", {1, 0}, {}, "Reboots\nempty.kss \u2014 no records"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChartExportTitle(c.names, c.log, c.rows, c.times), c.expected);
}

}  // namespace
}  // namespace norvane
