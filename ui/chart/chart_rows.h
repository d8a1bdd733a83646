#pragma once

#include <cstddef>
#include <vector>

namespace norvane {

// The part of the row axis the chart shows, in row coordinates: row n sits at
// n, and all of `rows` rows span rows 0.5 to rows + 0.5.
struct RowSpan {
    double lower = 0.5;
    double upper = 1.5;

    double size() const { return upper - lower; }
    bool operator==(const RowSpan&) const = default;
};

// Rows whose centre lies in a span: first..last, empty when last < first.
struct RowsInView {
    int first = 1;
    int last = 0;

    int count() const { return last >= first ? last - first + 1 : 0; }
};

// Zooming stops at this many rows in view.
inline constexpr double kFewestRowsInView = 10.0;

// Every row of the store.
RowSpan AllRows(int rows);

// The rows whose centre lies within `span`, kept to 1..rows.
RowsInView RowsWithin(const RowSpan& span, int rows);

// `span` scaled by `factor` (below 1 zooms in) around `anchor`, which keeps
// its place on the screen; never fewer than 10 rows nor more than all of
// them, and never past the first or the last row.
RowSpan ZoomedSpan(const RowSpan& span, double anchor, double factor, int rows);

// `span` moved by `shift` rows, stopping at the first and the last row.
RowSpan ShiftedSpan(const RowSpan& span, double shift, int rows);

// The same on any axis: `all` is everything there is to see, `fewest` the
// narrowest view.
RowSpan ZoomedWithin(const RowSpan& span, double anchor, double factor, const RowSpan& all, double fewest);
RowSpan ShiftedWithin(const RowSpan& span, double shift, const RowSpan& all);

// The labelled rows among `view`: every N-th row counted from row 1, N from
// the number of rows in view by the same rule as for the whole store, so
// that labels keep their rows while the view pans.
std::vector<int> LabelledRows(const RowsInView& view);

// Smallest and largest value over a range of rows, answered from one
// summary per block of rows, so that a view of a million rows costs a few
// thousand steps instead of a million.
class RowExtremes {
public:
    // values[i] is the value of row i + 1.
    explicit RowExtremes(std::vector<double> values);

    struct Extremes {
        double low = 0.0;
        double high = 0.0;
    };
    // Over rows first..last, which must lie in 1..rows() with first <= last.
    Extremes over(int first, int last) const;
    // One more row at the end.
    void append(double value);
    int rows() const { return static_cast<int>(values_.size()); }

private:
    static constexpr std::size_t kBlock = 256;
    std::vector<double> values_;
    std::vector<double> blockLow_;
    std::vector<double> blockHigh_;
};

}  // namespace norvane
