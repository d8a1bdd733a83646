#pragma once

#include <utility>
#include <vector>

#include <QString>

class QCPAbstractPlottable;
class QCustomPlot;

namespace norvane {

// One line of the legend: the plottable whose colour and shape it shows, and
// the name beside it.
using LegendEntry = std::pair<QCPAbstractPlottable*, QString>;

// Shows a legend in the plot's upper left corner, one line per entry, while
// there are at least two; one series needs none, and the chart's frame names it.
void ShowSeriesLegend(QCustomPlot& chart, const std::vector<LegendEntry>& entries);

}  // namespace norvane
