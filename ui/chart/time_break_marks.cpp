/*
 * Draws the pauses of a time axis as pale bands on the main layer, clipped to the axis rectangle.
 * draw takes the sorted breaks from the ChartAxis and does nothing when the axis does not show
 * time or has no breaks. It finds the first break still reaching past the left edge by binary
 * search, then walks forward until a break starts past the right edge. Each band gets dashed edges
 * and, when there is room, the skipped time written upright in its middle.
 */
#include "time_break_marks.h"

#include <algorithm>

#include "ui/chart/chart_axis.h"

namespace norvane {

namespace {

const QColor kBandColour(232, 232, 232);
const QColor kEdgeColour(150, 150, 150);
const QColor kTextColour(90, 90, 90);

}  // namespace

TimeBreakMarks::TimeBreakMarks(QCustomPlot* plot, const ChartAxis& axis)
    : QCPLayerable(plot, QStringLiteral("main")), axis_(axis)
{
}

// With antialiasing off, the fills and one-pixel dashed edges are drawn on whole pixels.
void TimeBreakMarks::applyDefaultAntialiasingHint(QCPPainter* painter) const { painter->setAntialiasing(false); }

QRect TimeBreakMarks::clipRect() const { return mParentPlot->axisRect()->rect(); }

void TimeBreakMarks::draw(QCPPainter* painter)
{
    const std::vector<TimeBreak>& breaks = axis_.breaks();
    if (!axis_.isTime() || breaks.empty())
        return;
    QCPAxis* keyAxis = mParentPlot->xAxis;
    const QCPRange range = keyAxis->range();
    const QRect plot = mParentPlot->axisRect()->rect();
    // The comparison b.upper < key relies on the breaks being sorted so that their upper ends rise
    // too. It yields the first break whose end is not left of the view.
    auto first = std::lower_bound(breaks.begin(), breaks.end(), range.lower,
                                  [](const TimeBreak& b, double key) { return b.upper < key; });
    QFont font = mParentPlot->font();
    font.setPixelSize(10);
    painter->setFont(font);
    const QFontMetrics metrics(font);
    for (auto b = first; b != breaks.end() && b->lower <= range.upper; ++b) {
        // The band keeps a pixel clear of the records on either side.
        const int left = static_cast<int>(keyAxis->coordToPixel(b->lower)) + 2;
        const int right = static_cast<int>(keyAxis->coordToPixel(b->upper)) - 2;
        // At this zoom, a break narrower than about four pixels leaves right < left after the
        // insets and is not drawn.
        if (right < left)
            continue;
        const QRect band(left, plot.top(), right - left + 1, plot.height());
        painter->fillRect(band, kBandColour);
        painter->setPen(QPen(kEdgeColour, 1, Qt::DashLine));
        painter->drawLine(band.topLeft(), band.bottomLeft());
        painter->drawLine(band.topRight(), band.bottomRight());
        const QString text = QString::fromStdString(SkippedText(b->skippedSeconds));
        // The text is drawn turned upright, so its length must fit within the plot height less 4
        // pixels, and the band must be at least one line of text wide; otherwise only the band
        // shows.
        if (band.width() < metrics.height() || metrics.horizontalAdvance(text) > plot.height() - 4)
            continue;
        painter->save();
        painter->setPen(kTextColour);
        // Moving to the band's centre plus half the ascent and rotating by -90 degrees makes the
        // baseline run upward through the middle. Starting at minus half the advance centres the
        // text vertically, and save/restore keeps the transform from reaching later bands.
        painter->translate(band.center().x() + metrics.ascent() / 2, plot.top() + plot.height() / 2);
        painter->rotate(-90);
        painter->drawText(-metrics.horizontalAdvance(text) / 2, 0, text);
        painter->restore();
    }
}

}  // namespace norvane
