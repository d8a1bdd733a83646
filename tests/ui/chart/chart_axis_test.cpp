// Where records stand along the chart's horizontal axis: the row axis, and
// the time axis with its breaks between passes and its labels.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/ui/chart/chart_fixture.h"
#include "ui/chart/chart_axis.h"

namespace norvane {
namespace {

using testing::StampedStore;

// Builds a receive-time text for the given day of one fixed month, with zero-padded fields;
// callers split their times into fields themselves.
std::string Stamp(int day, int hour, int minute, int second)
{
    char text[32];
    std::snprintf(text, sizeof text, "2017-07-%02d %02d:%02d:%02d", day, hour, minute, second);
    return text;
}


// Two passes of ten records ten seconds apart, 12:00:00 and 13:30:00, with
// one record without a receive time in the first.
std::vector<std::string> TwoPasses()
{
    std::vector<std::string> stamps;
    // The first pass puts record i at i/6 minutes and i%6*10 seconds, so i = 7 gives 00:01:10 past
    // the hour and i = 9 gives 00:01:30.
    for (int i = 0; i < 10; ++i)
        stamps.push_back(Stamp(11, 12, i / 6, i % 6 * 10));
    // Inserting the empty stamp at index 4 makes 21 records and moves the last first-pass record
    // to index 10, as the next test asserts.
    stamps.insert(stamps.begin() + 4, "");
    for (int i = 0; i < 10; ++i)
        stamps.push_back(Stamp(11, 13, 30 + i / 6, i % 6 * 10));
    return stamps;
}

// On a row axis, place, row and key coincide, and a row beyond the count has no place.
TEST(ChartAxis, RowAxisPutsRecordNAtN)
{
    const ChartAxis axis = ChartAxis::Rows(50);
    EXPECT_FALSE(axis.isTime());
    EXPECT_EQ(axis.places(), 50);
    EXPECT_EQ(axis.unplaced(), 0);
    for (int n : {1, 17, 50}) {
        EXPECT_EQ(axis.rowAt(n), n);
        EXPECT_EQ(axis.keyAt(n), n);
        EXPECT_EQ(axis.placeOf(n), n);
    }
    EXPECT_EQ(axis.placeOf(51), std::nullopt);
    EXPECT_EQ(axis.all(), AllRows(50));
    // 7.4 rounds to place 7, and 70 is clamped to the upper bound 50.
    EXPECT_EQ(axis.nearestPlace(7.4, {1, 50}), 7);
    EXPECT_EQ(axis.nearestPlace(70.0, {1, 50}), 50);
    // Only whole places inside the span count: 4.6 to 9.5 gives places 5 to 9.
    EXPECT_EQ(axis.placesWithin({4.6, 9.5}).first, 5);
    EXPECT_EQ(axis.placesWithin({4.6, 9.5}).last, 9);
}

TEST(ChartAxis, TimeAxisCutsThePauseBetweenPassesToANarrowBreak)
{
    const std::vector<std::string> stamps = TwoPasses();
    ASSERT_EQ(stamps[0], "2017-07-11 12:00:00");
    ASSERT_EQ(stamps[10], "2017-07-11 12:01:30");
    const TelemetryState state = StampedStore(stamps);
    // There are 21 records and one of them has no time, which leaves 20 places.
    const ChartAxis axis = ChartAxis::Times(state, 21);
    ASSERT_TRUE(axis.isTime());
    EXPECT_EQ(axis.places(), 20);
    EXPECT_EQ(axis.unplaced(), 1) << "the record without a receive time has no place";
    EXPECT_EQ(axis.placeOf(5), std::nullopt);
    EXPECT_EQ(axis.rowAt(5), 6) << "places skip the record without a time";

    // Within a pass a key is a second.
    EXPECT_EQ(axis.keyAt(1), 0.0);
    EXPECT_EQ(axis.keyAt(10), 90.0);
    EXPECT_EQ(axis.keyAt(12) - axis.keyAt(11), 10.0);

    ASSERT_EQ(axis.breaks().size(), 1u);
    const TimeBreak& pause = axis.breaks().front();
    // The first pass ends at 12*3600+90 seconds and the second starts at 13*3600+1800, so 5310
    // seconds are skipped.
    EXPECT_EQ(pause.skippedSeconds, 13 * 3600 + 30 * 60 - (12 * 3600 + 90));
    EXPECT_EQ(pause.lower, axis.keyAt(10));
    EXPECT_EQ(pause.upper, axis.keyAt(11));
    // The passes' width is the whole key span minus the break, and the break must be under a tenth
    // of that.
    const double passes = axis.keyAt(20) - axis.keyAt(1) - (pause.upper - pause.lower);
    EXPECT_GT(pause.upper - pause.lower, 0.0);
    EXPECT_LT(pause.upper - pause.lower, passes / 10) << "a narrow break, the passes side by side";

    // Times read back from keys: within a pass, and standing still in the break.
    EXPECT_EQ(axis.secondsAtKey(axis.keyAt(12) + 3), static_cast<double>(axis.secondsAt(12) + 3));
    EXPECT_EQ(axis.secondsAtKey((pause.lower + pause.upper) / 2), static_cast<double>(axis.secondsAt(10)));

    // Nearest place to a key, and places within a span.
    EXPECT_EQ(axis.nearestPlace(axis.keyAt(3) + 4, {1, 20}), 3);
    EXPECT_EQ(axis.nearestPlace(axis.keyAt(3) + 6, {1, 20}), 4);
    EXPECT_EQ(axis.nearestPlace(pause.upper - 0.1, {1, 20}), 11);
    EXPECT_EQ(axis.placesWithin({axis.keyAt(9) - 1, axis.keyAt(12) + 1}).first, 9);
    EXPECT_EQ(axis.placesWithin({axis.keyAt(9) - 1, axis.keyAt(12) + 1}).last, 12);
}

// Each case has twelve records at a steady spacing, with the long pause placed between places 6
// and 7.
TEST(ChartAxis, OnlyAPauseOfTenMedianSpacingsAndTenMinutesIsABreak)
{
    struct Case {
        const char* what;
        int spacing;  // seconds between records
        int pause;    // seconds of the one long spacing
        bool isBreak;
    };
    // A break needs at least ten spacings and ten minutes: 300 s fails the minutes, and 900 s is
    // under 10*120.
    const Case cases[] = {
        {"ten minutes after ten-second spacing", 10, 600, true},
        {"five minutes: more than ten spacings but short", 10, 300, false},
        {"fifteen minutes after two-minute spacing: under ten spacings", 120, 900, false},
        {"a day after two-minute spacing", 120, 86400, true},
    };
    for (const Case& c : cases) {
        std::vector<std::string> stamps;
        int t = 0;
        for (int i = 0; i < 12; ++i) {
            t += i == 6 ? c.pause : c.spacing;
            // Dividing t by 86400 moves the day on, so the day-long pause lands on the next day.
            stamps.push_back(Stamp(11 + t / 86400, t / 3600 % 24, t / 60 % 60, t % 60));
        }
        const TelemetryState state = StampedStore(stamps);
        const ChartAxis axis = ChartAxis::Times(state, 12);
        EXPECT_EQ(axis.breaks().size(), c.isBreak ? 1u : 0u) << c.what;
        if (!c.isBreak) {
            // Without a break, the long gap keeps its full length in seconds on the axis.
            EXPECT_EQ(axis.keyAt(7) - axis.keyAt(6), c.pause) << c.what;
        }
    }
}

TEST(ChartAxis, TimesOutOfStoreOrderStandInOrderOfTime)
{
    // Rows 2 and 5 share a time and keep store order, the "no time" row 3 gets no place, and the
    // latest row 1 ends up last.
    const TelemetryState state =
        StampedStore({Stamp(11, 12, 0, 30), Stamp(11, 12, 0, 10), "no time", Stamp(11, 12, 0, 20), Stamp(11, 12, 0, 10)});
    const ChartAxis axis = ChartAxis::Times(state, 5);
    ASSERT_EQ(axis.places(), 4);
    EXPECT_EQ(axis.rowAt(1), 2);
    EXPECT_EQ(axis.rowAt(2), 5) << "equal times keep store order";
    EXPECT_EQ(axis.rowAt(3), 4);
    EXPECT_EQ(axis.rowAt(4), 1);
    EXPECT_EQ(axis.placeOf(1), 4);
    EXPECT_EQ(axis.keyAt(4) - axis.keyAt(1), 20.0);
}

TEST(ChartAxis, GrowsWithALiveStoreUntilATimeGoesBack)
{
    std::vector<std::string> stamps = TwoPasses();
    TelemetryState state = StampedStore(stamps);
    // The axis starts with 15 records; the store then grows to 23, with row 22 a later time and
    // row 23 without one.
    ChartAxis grown = ChartAxis::Times(state, 15);
    state.Records.resize(23);
    state.Records[21].RxTime = Stamp(11, 13, 31, 40);
    state.Records[22].RxTime = "";
    // The extended axis must match one made from all 23 records: 21 places, with rows 5 and 23
    // unplaced.
    ASSERT_TRUE(grown.extend(state, 23));
    const ChartAxis made = ChartAxis::Times(state, 23);
    ASSERT_EQ(grown.places(), 21);
    EXPECT_EQ(grown.unplaced(), 2);
    EXPECT_EQ(grown.breaks().size(), 1u);
    for (int place = 1; place <= 21; ++place)
        EXPECT_EQ(grown.rowAt(place), made.rowAt(place)) << place;
    EXPECT_EQ(grown.keyAt(21) - grown.keyAt(20), 10.0);

    state.Records.resize(24);
    state.Records[23].RxTime = Stamp(11, 12, 0, 0);
    // Extending fails once a new time is earlier than the last placed one.
    EXPECT_FALSE(grown.extend(state, 24)) << "a time earlier than the last one needs the axis made anew";
}

TEST(ChartAxis, LabelsAtRoundTimesWithTheDateWhenTheViewSpansMoreThanADay)
{
    std::vector<std::string> stamps;
    for (int i = 0; i <= 60; ++i)
        stamps.push_back(Stamp(11, 12, i / 6, i % 6 * 10));  // 12:00:00 .. 12:10:00
    const TelemetryState oneHour = StampedStore(stamps);
    const ChartAxis axis = ChartAxis::Times(oneHour, 61);
    // A span of 0 to 600 s with about five ticks gives two-minute steps, so the ticks fall at 0,
    // 120, ..., 600.
    const std::vector<TimeTick> ticks = TimeTicks(axis, {0.0, 600.0}, 5);
    ASSERT_EQ(ticks.size(), 6u) << "two-minute steps, both ends included";
    EXPECT_EQ(ticks[0].label, "12:00");
    EXPECT_EQ(ticks[1].label, "12:02");
    EXPECT_EQ(ticks[1].key, 120.0);
    const std::vector<TimeTick> fine = TimeTicks(axis, {95.0, 145.0}, 5);
    ASSERT_FALSE(fine.empty());
    // The narrow span 95 to 145 s gives ten-second steps, so the first tick falls at 100 s.
    EXPECT_EQ(fine[0].label, "12:01:40") << "ten-second steps carry seconds";

    // The added record lies two days later, which makes a break and a view longer than a day, so
    // labels carry the date.
    stamps.push_back(Stamp(13, 8, 0, 0));  // two days later: a break
    const TelemetryState twoDays = StampedStore(stamps);
    const ChartAxis apart = ChartAxis::Times(twoDays, 62);
    ASSERT_EQ(apart.breaks().size(), 1u);
    const std::vector<TimeTick> dated = TimeTicks(apart, apart.all(), 8);
    ASSERT_FALSE(dated.empty());
    EXPECT_EQ(dated.front().label.substr(0, 11), "2017-07-11\n");
    for (const TimeTick& tick : dated)
        EXPECT_TRUE(tick.key <= apart.breaks()[0].lower || tick.key >= apart.breaks()[0].upper)
            << "no label inside a break: " << tick.label;
}

TEST(ChartRows, ExtremesGrownRowByRowMatchThoseMadeAtOnce)
{
    std::vector<double> values;
    for (int i = 0; i < 1700; ++i)
        values.push_back(static_cast<double>((i * 7919) % 1013) - 500.0);
    // Built from 1000 values and then grown to 1700, with ranges chosen to cross the join at 1000
    // and to hold one appended row.
    RowExtremes grown(std::vector<double>(values.begin(), values.begin() + 1000));
    for (std::size_t i = 1000; i < values.size(); ++i)
        grown.append(values[i]);
    const RowExtremes made(values);
    ASSERT_EQ(grown.rows(), 1700);
    for (const auto& [first, last] : std::vector<std::pair<int, int>>{{1, 1700}, {900, 1100}, {1001, 1001}, {255, 1537}}) {
        EXPECT_EQ(grown.over(first, last).low, made.over(first, last).low) << first << ".." << last;
        EXPECT_EQ(grown.over(first, last).high, made.over(first, last).high) << first << ".." << last;
    }
}

TEST(ChartAxis, SkippedTimeReadsInDaysHoursAndMinutes)
{
    // Seconds are dropped (5310 s reads 1 h 28 min), and with whole days minutes are dropped too:
    // 91800 s reads 1 d 1 h.
    const std::pair<std::int64_t, const char*> cases[] = {
        {600, "10 min"}, {3600, "1 h"}, {5310, "1 h 28 min"}, {86400, "1 d"}, {90000 + 1800, "1 d 1 h"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SkippedText(seconds), text) << seconds;
}

}  // namespace
}  // namespace norvane
