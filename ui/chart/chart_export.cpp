/*
 * Saves a chart picture as PNG, SVG or PDF, chosen by the file extension, and turns chosen records
 * into tab-separated text. SaveChart takes the picture size from an ExportTitleBand that stays
 * alive for the whole switch, then hands one or two writers to the atomic save helpers, which give
 * each writer a device and keep its file only if it returns true. The SVG and PDF writers share
 * PaintVectorized. ValuesText turns a RowsInView into a list of records and passes it to
 * ValuesTextOfRows, which writes the header and one line per record.
 */
#include "chart_export.h"

#include <algorithm>

#include <QBuffer>
#include <QFileInfo>
#include <QPdfWriter>
#include <QPixmap>
#include <QSvgGenerator>
#include <qcustomplot.h>

#include "output/atomic_save.h"
#include "ui/chart/export_title.h"
#include "ui/chart/svg_plot_clip.h"
#include "ui/panel_text.h"

namespace norvane {

namespace {

const QString kCreator = QStringLiteral("Norvane Telemetry Decoder");

// The size stays the same for both densities; scale 2.0 doubles the pixel count, so a 400 by 300
// chart gives an 800 by 600 image.
bool WritePng(QCustomPlot& chart, const QSize& size, double scale, QIODevice& file)
{
    return chart.toPixmap(size.width(), size.height(), scale).save(&file, "PNG");
}

// Vector output draws every element as a shape, without the pixel caches the
// screen uses.
bool PaintVectorized(QCustomPlot& chart, const QSize& size, QPaintDevice& device)
{
    QCPPainter painter;
    if (!painter.begin(&device))
        return false;
    // Each setMode call turns on one more flag, so the second call adds to the first.
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    chart.toPainter(&painter, size.width(), size.height());
    // Only the results of begin and end decide success; nothing checks what toPainter drew.
    return painter.end();
}

bool WriteSvg(QCustomPlot& chart, const QSize& size, QIODevice& file)
{
    // The SVG is drawn into memory first so that ClipDataToPlot can rewrite its bytes before any
    // of them reach the file; the marks are taken from the chart before painting.
    QBuffer drawn;
    drawn.open(QIODevice::WriteOnly);
    const SvgDataMarks marks(chart);
    QSvgGenerator svg;
    svg.setOutputDevice(&drawn);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    svg.setDescription(kCreator);
    if (!PaintVectorized(chart, size, svg))
        return false;
    const QByteArray clipped = marks.ClipDataToPlot(drawn.data());
    // A short write counts as a failure.
    return file.write(clipped) == clipped.size();
}

bool WritePdf(QCustomPlot& chart, const QSize& size, QIODevice& file)
{
    QPdfWriter pdf(&file);
    pdf.setCreator(kCreator);
    // At 72 dots per inch a pixel of the chart is a point of the page.
    pdf.setResolution(72);
    // ExactMatch keeps the page at the chart's own size in points instead of snapping to the
    // nearest standard paper size; zero margins put the chart on the page edge.
    pdf.setPageLayout(QPageLayout(QPageSize(QSizeF(size), QPageSize::Point, QString(), QPageSize::ExactMatch),
                                  QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    return PaintVectorized(chart, size, pdf);
}

}  // namespace

ChartFormat ChartFormatOf(const QString& path)
{
    // The suffix is whatever follows the last dot of the file name, lowercased, so "Chart.PNG"
    // gives Png and "chart" gives Unknown.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png"))
        return ChartFormat::Png;
    if (suffix == QLatin1String("svg"))
        return ChartFormat::Svg;
    if (suffix == QLatin1String("pdf"))
        return ChartFormat::Pdf;
    return ChartFormat::Unknown;
}

QString HighDensityPath(const QString& pngPath)
{
    const QString suffix = QFileInfo(pngPath).suffix();
    const qsizetype stem = suffix.isEmpty() ? pngPath.size() : pngPath.size() - suffix.size() - 1;
    return pngPath.left(stem) + QStringLiteral("@2x") + pngPath.mid(stem);
}

QString SaveChart(QCustomPlot& chart, const QString& path, const QString& title)
{
    const ExportTitleBand band(chart, title);
    const QSize size = band.size();
    bool written = false;
    switch (ChartFormatOf(path)) {
    case ChartFormat::Png:
        // The two PNGs are one picture for screens of two densities: both or neither.
        written = SaveAllAtomically(
            {{path, [&](QIODevice& file) { return WritePng(chart, size, 1.0, file); }},
             {HighDensityPath(path), [&](QIODevice& file) { return WritePng(chart, size, 2.0, file); }}});
        break;
    case ChartFormat::Svg:
        written = SaveAtomically(path, [&](QIODevice& file) { return WriteSvg(chart, size, file); });
        break;
    case ChartFormat::Pdf:
        written = SaveAtomically(path, [&](QIODevice& file) { return WritePdf(chart, size, file); });
        break;
    // Nothing is written, and WrittenStatus gets false.
    case ChartFormat::Unknown:
        break;
    }
    return WrittenStatus(path, written);
}

namespace {

void AppendValueLine(QString& text, const TelemetryRecord& record, int n, const std::vector<int>& fields,
                     const QLocale& locale)
{
    const std::string_view rxTime = record.RxTime;
    text += QString::number(n);
    text += u'\t';
    text += QString::fromLatin1(rxTime.data(), static_cast<qsizetype>(rxTime.size()));
    for (const int field : fields) {
        text += u'\t';
        // ValuesTextOfRows has already checked that every field lies in 0..kValueSlots-1.
        text += LocaleNumberText(record.Values[static_cast<std::size_t>(field)], locale);
    }
    text += u'\n';
}

}  // namespace

QString ValuesText(const TelemetryState& state, const std::vector<int>& fields, const QStringList& names,
                   const RowsInView& view, const QLocale& locale)
{
    std::vector<int> rows;
    // Only the upper end is clamped here; the other function drops rows below 1. A view of 5..12
    // over 10 records lists 5..10.
    for (int n = view.first; n <= std::min(view.last, state.RecordCount); ++n)
        rows.push_back(n);
    return ValuesTextOfRows(state, fields, names, rows, locale);
}

QString ValuesTextOfRows(const TelemetryState& state, const std::vector<int>& fields, const QStringList& names,
                         const std::vector<int>& rows, const QLocale& locale)
{
    QString text;
    // An empty field list, or any field outside the value slots, gives an empty string without
    // even a header.
    if (fields.empty() || std::any_of(fields.begin(), fields.end(), [](int f) { return f < 0 || f >= kValueSlots; }))
        return text;
    text += QStringLiteral("Record\tRX Time");
    for (const QString& name : names)
        text += u'\t' + name;
    text += u'\n';
    // Rows keep the given order, and a repeated row is written again; numbers outside
    // 1..RecordCount are skipped without notice.
    for (const int n : rows)
        if (n >= 1 && n <= state.RecordCount)
            AppendValueLine(text, state.record(n), n, fields, locale);
    return text;
}

}  // namespace norvane
