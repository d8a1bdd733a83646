/*
 * Fills the chart's legend from (plottable, name) pairs and shows it only when there are two or
 * more, styled in the window's font and placed at the plot's top left.
 */
#include "chart_legend.h"

#include <qcustomplot.h>

#include "ui/window_style.h"

namespace norvane {

void ShowSeriesLegend(QCustomPlot& chart, const std::vector<LegendEntry>& entries)
{
    QCPLegend* legend = chart.legend;
    // clearItems deletes the items of the last call, so calls do not pile up lines.
    legend->clearItems();
    const bool shown = entries.size() > 1;
    legend->setVisible(shown);
    if (!shown)
        return;
    // Top left: the readout of the row under the pointer takes the top right.
    chart.axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    legend->setFont(WindowFont());
    legend->setBrush(QColor(255, 255, 255, 220));
    legend->setBorderPen(QPen(QColor(160, 160, 160)));
    legend->setIconSize(16, 8);
    legend->setMargins(QMargins(4, 2, 4, 2));
    legend->setRowSpacing(0);
    for (const auto& [plottable, name] : entries) {
        plottable->setName(name);
        // The legend takes ownership of each new item; the name is also set on the plottable
        // itself.
        legend->addItem(new QCPPlottableLegendItem(legend, plottable));
    }
}

}  // namespace norvane
