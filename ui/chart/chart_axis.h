#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "decoder/telemetry_state.h"
#include "ui/chart/chart_rows.h"

namespace norvane {

// A pause in reception, drawn as a narrow break of the time axis.
struct TimeBreak {
    double lower = 0.0;  // key of the last record before the pause
    double upper = 0.0;  // key of the first record after it
    std::int64_t skippedSeconds = 0;
};

// Where the chart puts each record along its horizontal axis: every series,
// the labels, the readout, the marker and a click go through this one mapping.
//
// Records are counted in places 1..places(), in the order they stand on the
// axis. On the row axis place n is record n at key n. On the time axis only
// records with a receive time have a place, in order of that time, at its
// seconds since the first; a pause longer than ten times the median spacing
// and at least ten minutes is cut to a narrow break, so that passes stand
// side by side. Made once per store and extended as a live store grows.
class ChartAxis {
public:
    ChartAxis() = default;
    static ChartAxis Rows(int rows);
    static ChartAxis Times(const TelemetryState& state, int rows);

    bool isTime() const { return time_; }
    int rows() const { return rows_; }
    int places() const { return time_ ? static_cast<int>(keys_.size()) : rows_; }
    // Records that have no place: on the time axis those without a receive time.
    int unplaced() const { return rows_ - places(); }

    int rowAt(int place) const { return time_ ? rowOf_[static_cast<std::size_t>(place - 1)] : place; }
    double keyAt(int place) const { return time_ ? keys_[static_cast<std::size_t>(place - 1)] : place; }
    std::int64_t secondsAt(int place) const { return seconds_[static_cast<std::size_t>(place - 1)]; }
    // The place of record `row`; none when it has none.
    std::optional<int> placeOf(int row) const;

    // All places with room for half a spacing at either end.
    RowSpan all() const;
    // Zooming in stops at this width: about ten records.
    double fewestInView() const;
    // The places whose key lies within `span` (first..last as places).
    RowsInView placesWithin(const RowSpan& span) const;
    // The place within `range` whose key is nearest to `key`.
    int nearestPlace(double key, const RowsInView& range) const;

    const std::vector<TimeBreak>& breaks() const { return breaks_; }
    // The time at `key`, counted in seconds like the receive times; keys
    // within a break give the time at its start.
    double secondsAtKey(double key) const;

    // Takes in the records up to `rows` of a store that grew at its end.
    // False when they do not fit the axis as made (a receive time earlier than
    // the last placed one): the axis must be made anew.
    bool extend(const TelemetryState& state, int rows);

private:
    void addPlace(int row, std::int64_t seconds);

    bool time_ = false;
    int rows_ = 0;
    std::vector<int> rowOf_;        // record of each place
    std::vector<int> placeOfRow_;   // place of each record, 0 for none
    std::vector<double> keys_;
    std::vector<std::int64_t> seconds_;
    std::vector<TimeBreak> breaks_;
    double medianSpacing_ = 0.0;
    double breakWidth_ = 1.0;
    int madeFor_ = 0;               // places when last made whole; growing far past it makes it anew
};

// One label of the time axis.
struct TimeTick {
    double key = 0.0;
    std::string label;
};

// Labels for the keys `view` of a time axis, at round times (1 s to 7 days
// apart) so that at most `most` stand in the view; they carry the date when
// the records in view span more than a day.
std::vector<TimeTick> TimeTicks(const ChartAxis& axis, const RowSpan& view, int most);

// The time a break skips, as its label reads: "45 min", "3 h 12 min", "2 d 5 h".
std::string SkippedText(std::int64_t seconds);

}  // namespace norvane
