#include "export_title.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <qcustomplot.h>

#include "decoder/utc_time.h"
#include "ui/window_style.h"

namespace norvane {

namespace {

constexpr int kSideRoom = 8;  // pixels kept free at each end of a title line

QString TimeText(std::int64_t seconds) { return QString::fromStdString(UtcStampText(seconds * 1000, false)); }

}  // namespace

QString ChartExportTitle(const QStringList& seriesNames, const QString& logPath, const RowsInView& rows,
                         const ReceiveTimeSpan& times)
{
    QStringList where;
    if (!logPath.isEmpty())
        where << QFileInfo(logPath).fileName();
    if (rows.count() == 0)
        where << QStringLiteral("no records");
    else if (rows.count() == 1)
        where << QStringLiteral("record %1").arg(rows.first);
    else
        where << QStringLiteral("records %1 to %2").arg(rows.first).arg(rows.last);
    if (times.first && times.last)
        where << (*times.first == *times.last ? TimeText(*times.first) + QStringLiteral(" UTC")
                                              : QStringLiteral("%1 to %2 UTC").arg(TimeText(*times.first), TimeText(*times.last)));
    return seriesNames.join(QStringLiteral(", ")) + u'\n' + where.join(QStringLiteral(" \u2014 "));
}

ExportTitleBand::ExportTitleBand(QCustomPlot& chart, const QString& title) : chart_(chart), size_(chart.size())
{
    if (title.isEmpty())
        return;
    QFont font = WindowFont();
    font.setBold(true);
    // Lines longer than the chart lose their middle rather than widen it.
    const QFontMetrics metrics(font);
    QStringList lines = title.split(u'\n');
    for (QString& line : lines)
        line = metrics.elidedText(line, Qt::ElideMiddle, size_.width() - 2 * kSideRoom);
    QCPLayoutGrid* layout = chart_.plotLayout();
    layout->insertRow(0);
    title_ = new QCPTextElement(&chart_, lines.join(u'\n'), font);
    // Drawn with the axes: the data alone is clipped to the plot.
    title_->setLayer(QStringLiteral("axes"));
    title_->setTextColor(Qt::black);
    layout->addElement(0, 0, title_);
    // The text element keeps its size hint to itself; the layout element tells it.
    size_.rheight() += static_cast<QCPLayoutElement*>(title_)->minimumOuterSizeHint().height() + layout->rowSpacing();
}

ExportTitleBand::~ExportTitleBand()
{
    if (!title_)
        return;
    chart_.plotLayout()->remove(title_);
    chart_.plotLayout()->simplify();
    // Lays the chart out for the screen again (the export laid it out for its
    // own size) so that pixels and rows meet as before.
    chart_.replot();
}

}  // namespace norvane
