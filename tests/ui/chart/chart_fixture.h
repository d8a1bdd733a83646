#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <qcustomplot.h>

#include "decoder/telemetry_state.h"

namespace norvane::testing {

// The chart's size in the window (9855 x 3735 twips).
inline constexpr int kChartWidth = 657;
inline constexpr int kChartHeight = 249;

// A store of `rows` records: field 3 holds 100 + n, field 6 holds -n - 0.5
// in dBm, and record n's receive time ends in its number ("2017-07-11
// 00000007"), so a label or a readout tells which record it came from.
inline TelemetryState ChartStore(int rows)
{
    TelemetryState state;
    state.Records.resize(static_cast<std::size_t>(rows));
    for (int n = 1; n <= rows; ++n) {
        auto& record = state.Records[static_cast<std::size_t>(n - 1)];
        record.Values[3] = 100 + n;
        record.Values[6] = -n - 0.5;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2017-07-11 %08d", n);
        record.RxTime = stamp;
    }
    state.RecordCount = rows;
    state.FieldTable[3] = {"Active COM", ""};
    state.FieldTable[6] = {"TX Power refl", "dBm"};
    return state;
}

// Records with the given receive times, in store order; "" for none.
inline TelemetryState StampedStore(const std::vector<std::string>& stamps)
{
    TelemetryState state;
    state.Records.resize(stamps.size());
    for (std::size_t i = 0; i < stamps.size(); ++i)
        state.Records[i].RxTime = stamps[i];
    state.RecordCount = static_cast<std::int32_t>(stamps.size());
    return state;
}

// Real input events, delivered as the window system would deliver them.
inline QPoint RowPixel(const QCustomPlot& chart, double row)
{
    return {static_cast<int>(std::lround(chart.xAxis->coordToPixel(row))), chart.axisRect()->center().y()};
}

inline void Wheel(QWidget* widget, QPoint at, int notches)
{
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

inline void Mouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent event(type, at, widget->mapToGlobal(at), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void Drag(QWidget* widget, QPoint from, QPoint to)
{
    Mouse(widget, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(widget, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    Mouse(widget, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(widget, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

inline void Click(QWidget* widget, QPoint at)
{
    Mouse(widget, QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

inline void DoubleClick(QWidget* widget, QPoint at)
{
    Click(widget, at);
    Mouse(widget, QEvent::MouseButtonDblClick, at, Qt::LeftButton, Qt::LeftButton);
    Mouse(widget, QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
}

inline void Hover(QWidget* widget, QPoint at) { Mouse(widget, QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }

}  // namespace norvane::testing
