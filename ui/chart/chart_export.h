#pragma once

#include <vector>

#include <QLocale>
#include <QString>
#include <QStringList>

#include "decoder/telemetry_state.h"
#include "ui/chart/chart_rows.h"

class QCustomPlot;

namespace norvane {

// The picture formats the chart can be saved in, told by the file name's
// extension (any letter case).
enum class ChartFormat { Png, Svg, Pdf, Unknown };
ChartFormat ChartFormatOf(const QString& path);

// Where the PNG at twice the chart's pixels goes beside `pngPath`:
// "chart.png" gives "chart@2x.png".
QString HighDensityPath(const QString& pngPath);

// Writes the chart at its size on the screen as PNG, SVG or PDF by the
// extension of `path`, under a band with `title` (none when empty); a PNG
// comes with a second one at twice the pixels. Data outside the plot is
// clipped in every format. Files are replaced atomically. Returns the status
// text for the window.
QString SaveChart(QCustomPlot& chart, const QString& path, const QString& title = QString());

// Rows `view` of `fields` as text: a header line ("Record", "RX Time" and
// `names`, one per field), then one line per row with the record number,
// the receive time and the values (number text in `locale`), separated by
// tabs. Rows past the store's RecordCount are left out.
QString ValuesText(const TelemetryState& state, const std::vector<int>& fields, const QStringList& names,
                   const RowsInView& view, const QLocale& locale);
// The same for the records `rows`, in that order (the rows a time axis shows).
QString ValuesTextOfRows(const TelemetryState& state, const std::vector<int>& fields, const QStringList& names,
                         const std::vector<int>& rows, const QLocale& locale);

}  // namespace norvane
