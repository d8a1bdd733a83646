/*
 * Maps each record to a key on the chart's horizontal axis: either its row number, or its receive
 * time with long pauses squeezed into narrow breaks. Times() collects the records that have a
 * receive time and sorts them by it. It then takes the median spacing between neighbours, which
 * decides which gaps count as pauses and how wide each break is. addPlace() lays the keys down one
 * after another, so keys_ stays ascending, and every lookup here searches it by bisection.
 * extend() feeds a growing store's new rows through the same addPlace() and returns false when the
 * axis must be made anew; TimeTicks() walks the breaks to put round-time labels inside each pass.
 */
#include "chart_axis.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "decoder/receive_time.h"
#include "decoder/utc_time.h"

namespace norvane {

namespace {

// A pause between passes, not a slow stretch within one.
constexpr double kPauseTimesMedian = 10.0;
// In seconds: a gap under ten minutes is never a pause, however small the median spacing.
constexpr std::int64_t kShortestPause = 600;
// All breaks together take at most this share of the axis, each 4 % while few.
constexpr double kBreakShareEach = 0.04;
// With 4 % each, the cap is reached from seven pauses on: 7 × 0.04 = 0.28, cut to 0.25.
constexpr double kBreakShareMost = 0.25;
// A live store made anew once it holds this many times the places it was made
// with: the median spacing and the break width follow what came in.
constexpr int kGrowthBeforeRemake = 2;
// An axis made with 10 places may grow to 2 × max(10, 16) = 32 places, so a store that starts
// almost empty is not remade every few records.
constexpr int kFewestPlacesRemade = 16;

constexpr std::int64_t kMinute = 60;
constexpr std::int64_t kHour = 3600;
constexpr std::int64_t kDay = 86400;

// Both tests must hold. With a median of 30 s, a 600 s gap is a pause (600 ≥ 600 and 600 > 300).
// With a median of 120 s, a 1000 s gap is not (1000 is not above 1200). With fewer than two timed
// records the median is 0, so any gap of 600 s or more counts.
bool IsPause(std::int64_t spacing, double median)
{
    return spacing >= kShortestPause && static_cast<double>(spacing) > kPauseTimesMedian * median;
}

// Rounds toward minus infinity, where / truncates toward zero: FloorDiv(-7, 3) = -2 - 1 = -3,
// while -7 / 3 = -2.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

ChartAxis ChartAxis::Rows(int rows)
{
    ChartAxis axis;
    // A negative count is taken as no rows.
    axis.rows_ = std::max(rows, 0);
    return axis;
}

ChartAxis ChartAxis::Times(const TelemetryState& state, int rows)
{
    ChartAxis axis;
    axis.time_ = true;
    axis.rows_ = std::max(rows, 0);
    // Every row starts with place 0, meaning none; addPlace fills in only the rows that have a
    // time.
    axis.placeOfRow_.assign(static_cast<std::size_t>(axis.rows_), 0);

    struct Timed {
        std::int64_t seconds;
        int row;
    };
    std::vector<Timed> timed;
    timed.reserve(static_cast<std::size_t>(axis.rows_));
    // Rows count from 1; a row whose RxTime yields no seconds gets no place.
    for (int row = 1; row <= axis.rows_; ++row)
        if (const std::optional<std::int64_t> seconds = ReceiveTimeSeconds(state.record(row).RxTime))
            timed.push_back({*seconds, row});
    // Logs read one after another mostly come in order already.
    const auto earlier = [](const Timed& a, const Timed& b) { return a.seconds < b.seconds; };
    // The check skips the sort cost for in-order logs; stable_sort keeps equal times in row order.
    if (!std::is_sorted(timed.begin(), timed.end(), earlier))
        std::stable_sort(timed.begin(), timed.end(), earlier);

    const std::size_t count = timed.size();
    if (count >= 2) {
        std::vector<std::int64_t> spacings(count - 1);
        for (std::size_t i = 1; i < count; ++i)
            spacings[i - 1] = timed[i].seconds - timed[i - 1].seconds;
        // For an even count this takes the lower of the two middle spacings: with four spacings it
        // is index 1, the second smallest. nth_element only reorders this scratch vector.
        const auto middle = spacings.begin() + static_cast<std::ptrdiff_t>((spacings.size() - 1) / 2);
        std::nth_element(spacings.begin(), middle, spacings.end());
        axis.medianSpacing_ = static_cast<double>(*middle);
    }
    // covered sums the spacings that lie within passes, the time the passes themselves span.
    double covered = 0.0;
    int pauses = 0;
    for (std::size_t i = 1; i < count; ++i) {
        const std::int64_t spacing = timed[i].seconds - timed[i - 1].seconds;
        if (IsPause(spacing, axis.medianSpacing_))
            ++pauses;
        else
            covered += static_cast<double>(spacing);
    }
    // The width w solves pauses·w / (covered + pauses·w) = share. Example: covered 9000 s, 2
    // pauses, share 0.08 gives w = 9000·0.08 / (2·0.92) ≈ 391, so the breaks take 782 of 9782
    // keys. Without pauses the width stays 1.0.
    if (pauses > 0 && covered > 0.0) {
        const double share = std::min(kBreakShareMost, kBreakShareEach * pauses);
        axis.breakWidth_ = covered * share / (pauses * (1.0 - share));
    }

    axis.keys_.reserve(count);
    axis.seconds_.reserve(count);
    axis.rowOf_.reserve(count);
    for (const Timed& t : timed)
        axis.addPlace(t.row, t.seconds);
    // extend() compares later growth against this count.
    axis.madeFor_ = static_cast<int>(count);
    return axis;
}

// The first place gets key 0. Each later key adds the seconds since the previous one, or the fixed
// break width when the gap is a pause. Keys rise only while times do not fall, so callers must
// sort (Times) or reject earlier times (extend); equal times give equal keys.
void ChartAxis::addPlace(int row, std::int64_t seconds)
{
    double key = 0.0;
    if (!keys_.empty()) {
        const std::int64_t spacing = seconds - seconds_.back();
        if (IsPause(spacing, medianSpacing_)) {
            key = keys_.back() + breakWidth_;
            breaks_.push_back({keys_.back(), key, spacing});
        } else {
            key = keys_.back() + static_cast<double>(spacing);
        }
    }
    keys_.push_back(key);
    seconds_.push_back(seconds);
    rowOf_.push_back(row);
    // Places are 1-based, so the new size is this row's place.
    placeOfRow_[static_cast<std::size_t>(row - 1)] = static_cast<int>(keys_.size());
}

bool ChartAxis::extend(const TelemetryState& state, int rows)
{
    // A store that shrank cannot be extended in place.
    if (rows < rows_)
        return false;
    if (!time_) {
        rows_ = rows;
        return true;
    }
    // New rows start with place 0, meaning none.
    placeOfRow_.resize(static_cast<std::size_t>(rows), 0);
    for (int row = rows_ + 1; row <= rows; ++row) {
        const std::optional<std::int64_t> seconds = ReceiveTimeSeconds(state.record(row).RxTime);
        if (!seconds)
            continue;
        // rows_ keeps its old count here; the caller must make the axis anew.
        if (!seconds_.empty() && *seconds < seconds_.back())
            return false;
        addPlace(row, *seconds);
    }
    rows_ = rows;
    // The rows are taken in either way; false only asks for a rebuild, because the median and
    // break width still come from the axis as first made.
    return places() <= kGrowthBeforeRemake * std::max(madeFor_, kFewestPlacesRemade);
}

std::optional<int> ChartAxis::placeOf(int row) const
{
    if (row < 1 || row > rows_)
        return std::nullopt;
    if (!time_)
        return row;
    const int place = placeOfRow_[static_cast<std::size_t>(row - 1)];
    return place > 0 ? std::optional<int>(place) : std::nullopt;
}

RowSpan ChartAxis::all() const
{
    if (!time_)
        return AllRows(rows_);
    if (keys_.empty())
        return AllRows(0);
    // Half a median spacing on each side, e.g. 15 keys at a 30 s median. A single record has
    // median 0 and gets 0.5.
    const double pad = std::max(medianSpacing_, 1.0) / 2.0;
    return {keys_.front() - pad, keys_.back() + pad};
}

double ChartAxis::fewestInView() const
{
    // On the time axis the record count is turned into seconds by the median spacing, at least 1.
    return time_ ? kFewestRowsInView * std::max(medianSpacing_, 1.0) : kFewestRowsInView;
}

RowsInView ChartAxis::placesWithin(const RowSpan& span) const
{
    if (!time_)
        return RowsWithin(span, rows_);
    // first is the first key ≥ lower, last the first key > upper, both made 1-based; when no key
    // lies in the span, first comes out one past last.
    const auto first = std::lower_bound(keys_.begin(), keys_.end(), span.lower);
    const auto last = std::upper_bound(keys_.begin(), keys_.end(), span.upper);
    return {static_cast<int>(first - keys_.begin()) + 1, static_cast<int>(last - keys_.begin())};
}

int ChartAxis::nearestPlace(double key, const RowsInView& range) const
{
    // Rounds to the nearest row number, kept inside the range.
    if (!time_)
        return std::clamp(static_cast<int>(std::lround(key)), range.first, range.last);
    // range holds 1-based places, so the search is limited to those keys.
    const auto begin = keys_.begin() + (range.first - 1);
    const auto end = keys_.begin() + range.last;
    auto after = std::lower_bound(begin, end, key);
    if (after == end)
        return range.last;
    // A tie goes to the earlier place: with keys 10 and 20, key 15 gives the place at 10.
    if (after != begin && key - *std::prev(after) <= *after - key)
        --after;
    return static_cast<int>(after - keys_.begin()) + 1;
}

double ChartAxis::secondsAtKey(double key) const
{
    if (!time_ || keys_.empty())
        return key;
    const auto after = std::upper_bound(keys_.begin(), keys_.end(), key);
    // Before the first key, time runs back from the first receive time at one second per key.
    if (after == keys_.begin())
        return static_cast<double>(seconds_.front()) - (keys_.front() - key);
    const std::size_t place = static_cast<std::size_t>(after - keys_.begin()) - 1;
    const double from = static_cast<double>(seconds_[place]);
    // Past the last key, time runs on from the last receive time in the same way.
    if (after == keys_.end())
        return from + (key - keys_[place]);
    // Within a pass keys and seconds run alike; inside a break time stands still.
    const bool broken = static_cast<double>(seconds_[place + 1]) - from != keys_[place + 1] - keys_[place];
    return broken ? from : from + (key - keys_[place]);
}

std::vector<TimeTick> TimeTicks(const ChartAxis& axis, const RowSpan& view, int most)
{
    std::vector<TimeTick> ticks;
    // Empty on a row axis, with no places, with most < 1, or for an empty view; the negated test
    // also catches a NaN size.
    if (!axis.isTime() || axis.places() == 0 || most < 1 || !(view.size() > 0.0))
        return ticks;

    static constexpr std::int64_t kSteps[] = {1,         2,         5,         10,        15,       30,
                                              kMinute,   2 * kMinute, 5 * kMinute, 10 * kMinute, 15 * kMinute,
                                              30 * kMinute, kHour,  2 * kHour, 3 * kHour, 6 * kHour, 12 * kHour,
                                              kDay,      2 * kDay,  7 * kDay};
    // Seconds per label if labels were spread evenly; the step is the first table entry at least
    // that large. Example: 3600 keys and most = 8 give 450, so the step is 10 min.
    const double wanted = view.size() / most;
    std::int64_t step = 0;
    for (std::int64_t s : kSteps)
        if (static_cast<double>(s) >= wanted) {
            step = s;
            break;
        }
    // Past a week the step is whole weeks: wanting 20 days gives ceil(20/7) = 3 weeks.
    if (step == 0)
        step = static_cast<std::int64_t>(std::ceil(wanted / (7 * kDay))) * 7 * kDay;

    const RowsInView inView = axis.placesWithin(view);
    // The span is taken from the first and last records in view, or from the view's edges when
    // none lie in it.
    const double firstSeconds = inView.count() > 0 ? axis.secondsAt(inView.first) : axis.secondsAtKey(view.lower);
    const double lastSeconds = inView.count() > 0 ? axis.secondsAt(inView.last) : axis.secondsAtKey(view.upper);
    const bool withDate = lastSeconds - firstSeconds > static_cast<double>(kDay);

    // Passes lie between breaks; each runs from a key at a known time.
    const std::vector<TimeBreak>& breaks = axis.breaks();
    auto pass = std::lower_bound(breaks.begin(), breaks.end(), view.lower,
                                 [](const TimeBreak& b, double key) { return b.upper < key; });
    const double infinity = std::numeric_limits<double>::infinity();
    double nextTime = -infinity;  // the first round time after the last pass looked at
    // Each round handles one pass, from the break before `pass` to the start of `pass`.
    for (;; ++pass) {
        // Passes that end before the next round time hold no label: a year
        // of short passes is crossed in a few halvings, not pass by pass.
        pass = std::lower_bound(pass, breaks.end(), nextTime,
                                [&axis](const TimeBreak& b, double t) { return axis.secondsAtKey(b.lower) < t; });
        // The pass before the first break is open below, and the one after the last break is open
        // above.
        const double passLower = pass == breaks.begin() ? -infinity : std::prev(pass)->upper;
        const double passUpper = pass == breaks.end() ? infinity : pass->lower;
        if (passLower > view.upper)
            break;
        const double from = std::max(passLower, view.lower);
        const double to = std::min(passUpper, view.upper);
        // Within a pass keys and seconds run alike, so the time at key k is startSeconds + (k −
        // startKey). The first pass is anchored at place 1.
        const double startKey = pass == breaks.begin() ? axis.keyAt(1) : passLower;
        const double startSeconds = axis.secondsAtKey(startKey);
        if (from <= to) {
            const double firstTime = startSeconds + (from - startKey);
            // The first multiple of step at or after firstTime: 125.3 s with a 60 s step gives
            // ceil 126, then (126 + 59) / 60 = 3, so 180.
            std::int64_t t = FloorDiv(static_cast<std::int64_t>(std::ceil(firstTime)) + step - 1, step) * step;
            for (; ; t += step) {
                const double key = startKey + (static_cast<double>(t) - startSeconds);
                // Besides the pass end, a cap of 4 × most labels bounds the loop.
                if (key > to || ticks.size() > static_cast<std::size_t>(4 * most))
                    break;
                const std::string stamp = UtcStampText(t * 1000, false);  // "YYYY-MM-DD hh:mm:ss"
                // Characters 11 on give "hh:mm:ss" (8) or "hh:mm" (5); seconds show only for steps
                // under a minute.
                std::string label = stamp.substr(11, step < kMinute ? 8 : 5);
                // The date goes on a line of its own above the time.
                if (withDate)
                    label = stamp.substr(0, 10) + "\n" + label;
                ticks.push_back({key, std::move(label)});
            }
            // The next search starts from the first round time this pass did not reach.
            nextTime = static_cast<double>(t);
        }
        // The pass after the last break runs on without end, so there is none after it.
        if (pass == breaks.end())
            break;
    }
    return ticks;
}

// Truncates at each unit and shows only two units: 191000 s gives 2 d and 18200 s left, which is 5
// h, so "2 d 5 h" with the 20 minutes dropped. Under a minute reads "0 min".
std::string SkippedText(std::int64_t seconds)
{
    const std::int64_t days = seconds / kDay;
    const std::int64_t hours = seconds % kDay / kHour;
    const std::int64_t minutes = seconds % kHour / kMinute;
    if (days > 0)
        return std::to_string(days) + " d" + (hours > 0 ? " " + std::to_string(hours) + " h" : std::string());
    if (hours > 0)
        return std::to_string(hours) + " h" + (minutes > 0 ? " " + std::to_string(minutes) + " min" : std::string());
    return std::to_string(minutes) + " min";
}

}  // namespace norvane
