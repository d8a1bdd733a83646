#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include "ui/chart/chart_rows.h"
#include "ui/chart/series_statistics.h"

class QCustomPlot;
class QCPTextElement;

namespace norvane {

// The title of a saved chart: the series it shows with their units on the
// first line; the log's file name, the records in view and their receive
// times on the second.
QString ChartExportTitle(const QStringList& seriesNames, const QString& logPath, const RowsInView& rows,
                         const ReceiveTimeSpan& times);

// A title band over the chart while it is written to a file: the chart grows
// by the band's height, so that the plot below keeps the size and look it has
// on the screen. Taken away again, with the chart's layout as before, when
// the band goes out of scope. An empty title adds nothing.
class ExportTitleBand {
public:
    ExportTitleBand(QCustomPlot& chart, const QString& title);
    ~ExportTitleBand();
    ExportTitleBand(const ExportTitleBand&) = delete;
    ExportTitleBand& operator=(const ExportTitleBand&) = delete;

    // The size to draw the chart at, band included.
    QSize size() const { return size_; }

private:
    QCustomPlot& chart_;
    QCPTextElement* title_ = nullptr;
    QSize size_;
};

}  // namespace norvane
