/*
 * Does the arithmetic of the row axis. Spans are measured in row coordinates and are zoomed and
 * panned inside the span of everything. LabelledRows picks evenly spaced rows to label.
 * RowExtremes keeps a low and high per block of rows for fast range queries.
 */
#include "chart_rows.h"

#include <algorithm>
#include <cmath>

#include "ui/chart/history_chart.h"

namespace norvane {

// With no rows the span is still 0.5..1.5, so no span has zero width; 100 rows give 0.5..100.5.
RowSpan AllRows(int rows) { return {0.5, std::max(rows, 1) + 0.5}; }

RowsInView RowsWithin(const RowSpan& span, int rows)
{
    // A row counts when its centre lies in the span: 2.3..7.8 gives rows 3..7.
    return {std::max(1, static_cast<int>(std::ceil(span.lower))),
            std::min(rows, static_cast<int>(std::floor(span.upper)))};
}

namespace {

// Moves `span` as little as needed to lie within `all`; `span` is no wider.
RowSpan KeptWithin(RowSpan span, const RowSpan& all)
{
    if (span.lower < all.lower) {
        span.upper += all.lower - span.lower;
        span.lower = all.lower;
    }
    if (span.upper > all.upper) {
        span.lower -= span.upper - all.upper;
        span.upper = all.upper;
    }
    // This last clamp only matters when the span is wider than `all`, where the second shift
    // pushes lower past all.lower.
    span.lower = std::max(span.lower, all.lower);
    return span;
}

}  // namespace

RowSpan ZoomedSpan(const RowSpan& span, double anchor, double factor, int rows)
{
    return ZoomedWithin(span, anchor, factor, AllRows(rows), kFewestRowsInView);
}

RowSpan ZoomedWithin(const RowSpan& span, double anchor, double factor, const RowSpan& all, double fewest)
{
    // The narrowest width is capped at the full width, so with 5 rows a zoom stops at 5 rather
    // than 10.
    const double size = std::clamp(span.size() * factor, std::min(fewest, all.size()), all.size());
    if (size >= all.size())
        return all;
    anchor = std::clamp(anchor, span.lower, span.upper);
    // The anchor keeps its fraction of the view: span 0.5..100.5, anchor 50.5, factor 0.5 gives
    // size 50 and lower 25.5, so the new span is 25.5..75.5.
    const double lower = anchor - (anchor - span.lower) * size / span.size();
    return KeptWithin({lower, lower + size}, all);
}

RowSpan ShiftedSpan(const RowSpan& span, double shift, int rows)
{
    return ShiftedWithin(span, shift, AllRows(rows));
}

RowSpan ShiftedWithin(const RowSpan& span, double shift, const RowSpan& all)
{
    return KeptWithin({span.lower + shift, span.upper + shift}, all);
}

std::vector<int> LabelledRows(const RowsInView& view)
{
    std::vector<int> labelled;
    if (view.count() == 0)
        return labelled;
    const int every = RowsPerLabel(view.count());
    // The first row at or after view.first that lies on the grid 1, 1 + N, ...
    int row = view.first + (every - (view.first - 1) % every) % every;
    labelled.reserve(static_cast<std::size_t>(view.count() / every + 1));
    for (; row <= view.last; row += every)
        labelled.push_back(row);
    return labelled;
}

RowExtremes::RowExtremes(std::vector<double> values) : values_(std::move(values))
{
    // Rounds up so that a partly filled last block gets its own summary.
    const std::size_t blocks = (values_.size() + kBlock - 1) / kBlock;
    blockLow_.resize(blocks);
    blockHigh_.resize(blocks);
    for (std::size_t b = 0; b < blocks; ++b) {
        const auto begin = values_.begin() + static_cast<std::ptrdiff_t>(b * kBlock);
        const auto end = values_.begin() + static_cast<std::ptrdiff_t>(std::min(values_.size(), (b + 1) * kBlock));
        const auto [low, high] = std::minmax_element(begin, end);
        blockLow_[b] = *low;
        blockHigh_[b] = *high;
    }
}

void RowExtremes::append(double value)
{
    // A row count that is a multiple of the block size, empty included, means this value opens a
    // new block.
    if (values_.size() % kBlock == 0) {
        blockLow_.push_back(value);
        blockHigh_.push_back(value);
    } else {
        blockLow_.back() = std::min(blockLow_.back(), value);
        blockHigh_.back() = std::max(blockHigh_.back(), value);
    }
    values_.push_back(value);
}

RowExtremes::Extremes RowExtremes::over(int first, int last) const
{
    // Row first is index first-1; end is an exclusive index, so row last is included.
    std::size_t i = static_cast<std::size_t>(first - 1);
    const std::size_t end = static_cast<std::size_t>(last);
    Extremes result{values_[i], values_[i]};
    auto take = [&](double low, double high) {
        result.low = std::min(result.low, low);
        result.high = std::max(result.high, high);
    };
    // Single values up to a block boundary, then whole blocks, then the remaining values. With a
    // block size of 256, rows 100..700 take indexes 99..255 one by one, block 1, then 512..699 one
    // by one.
    for (; i < end && i % kBlock != 0; ++i)
        take(values_[i], values_[i]);
    for (; i + kBlock <= end; i += kBlock)
        take(blockLow_[i / kBlock], blockHigh_[i / kBlock]);
    for (; i < end; ++i)
        take(values_[i], values_[i]);
    return result;
}

}  // namespace norvane
