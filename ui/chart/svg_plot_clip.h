#pragma once

#include <QByteArray>
#include <QRect>

class QCustomPlot;

namespace norvane {

// Qt's SVG writer drops clipping, so a zoomed chart would draw the data past
// the plot's edges. While one of these lives, the chart draws a mark before
// and after its data layers; ClipDataToPlot then wraps what lies between the
// marks in a clip path of the plot's rectangle and takes the marks away.
class SvgDataMarks {
public:
    explicit SvgDataMarks(QCustomPlot& chart);
    ~SvgDataMarks();
    SvgDataMarks(const SvgDataMarks&) = delete;
    SvgDataMarks& operator=(const SvgDataMarks&) = delete;

    // The plot's rectangle as last drawn.
    QRect plotRect() const;
    // `svg` as drawn with the marks, the data clipped; unchanged when the
    // marks are not found.
    QByteArray ClipDataToPlot(const QByteArray& svg) const;

private:
    class Mark;
    QCustomPlot& chart_;
    Mark* before_;
    Mark* after_;
};

}  // namespace norvane
