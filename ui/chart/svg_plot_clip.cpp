#include "svg_plot_clip.h"

#include <qcustomplot.h>

namespace norvane {

namespace {

// Colours no part of the chart wears: they find the marks in the written file.
const QColor kBeforeColour(1, 2, 3);
const QColor kAfterColour(3, 2, 1);
const QString kBeforeLayer = QStringLiteral("svgDataBefore");
const QString kAfterLayer = QStringLiteral("svgDataAfter");
constexpr char kClipId[] = "plotArea";

// The group of the SVG writer (it starts a new <g> at every change of pen,
// brush or transform) that holds `needle`: from its "<g " to past its "</g>".
struct Group {
    qsizetype begin = -1;
    qsizetype end = -1;
};

Group GroupHolding(const QByteArray& svg, const QByteArray& needle)
{
    const qsizetype at = svg.indexOf(needle);
    if (at < 0)
        return {};
    const qsizetype begin = svg.lastIndexOf("<g ", at);
    const qsizetype close = svg.indexOf("</g>", at);
    if (begin < 0 || close < 0)
        return {};
    return {begin, close + 4};
}

QByteArray StrokeOf(const QColor& colour) { return "stroke=\"" + colour.name().toLatin1() + "\""; }

}  // namespace

class SvgDataMarks::Mark : public QCPLayerable {
public:
    Mark(QCustomPlot* chart, const QString& layer, const QColor& colour) : QCPLayerable(chart, layer), colour_(colour) {}

    QRect drawnPlot;

protected:
    void applyDefaultAntialiasingHint(QCPPainter* /*painter*/) const override {}
    QRect clipRect() const override { return mParentPlot->viewport(); }
    void draw(QCPPainter* painter) override
    {
        drawnPlot = mParentPlot->axisRect()->rect();
        painter->setPen(QPen(colour_, 1));
        painter->drawLine(QLineF(0, 0, 1, 0));
    }

private:
    QColor colour_;
};

SvgDataMarks::SvgDataMarks(QCustomPlot& chart) : chart_(chart)
{
    // The data is everything from the main layer up to the axes.
    chart_.addLayer(kBeforeLayer, chart_.layer(QStringLiteral("main")), QCustomPlot::limBelow);
    chart_.addLayer(kAfterLayer, chart_.layer(QStringLiteral("axes")), QCustomPlot::limBelow);
    before_ = new Mark(&chart_, kBeforeLayer, kBeforeColour);
    after_ = new Mark(&chart_, kAfterLayer, kAfterColour);
}

SvgDataMarks::~SvgDataMarks()
{
    delete before_;
    delete after_;
    chart_.removeLayer(chart_.layer(kBeforeLayer));
    chart_.removeLayer(chart_.layer(kAfterLayer));
}

QRect SvgDataMarks::plotRect() const { return before_->drawnPlot; }

QByteArray SvgDataMarks::ClipDataToPlot(const QByteArray& svg) const
{
    const Group before = GroupHolding(svg, StrokeOf(kBeforeColour));
    const Group after = GroupHolding(svg, StrokeOf(kAfterColour));
    const qsizetype defs = svg.indexOf("</defs>");
    if (before.end < 0 || after.begin < before.end || defs < 0 || defs > before.begin)
        return svg;
    const QRect plot = plotRect();
    const QByteArray clip = QStringLiteral("<clipPath id=\"%1\"><rect x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\"/></clipPath>\n")
                                .arg(QLatin1String(kClipId))
                                .arg(plot.x())
                                .arg(plot.y())
                                .arg(plot.width())
                                .arg(plot.height())
                                .toLatin1();
    QByteArray clipped = svg.left(defs) + clip + svg.mid(defs, before.begin - defs);
    clipped += "<g clip-path=\"url(#" + QByteArray(kClipId) + ")\">\n";
    clipped += svg.mid(before.end, after.begin - before.end);
    clipped += "</g>\n";
    clipped += svg.mid(after.end);
    // Clip paths belong to full SVG 1.1, not to the tiny profile the writer names.
    clipped.replace(" version=\"1.2\" baseProfile=\"tiny\"", " version=\"1.1\"");
    return clipped;
}

}  // namespace norvane
