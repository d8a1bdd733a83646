#pragma once

#include <QColor>
#include <QFont>
#include <QRect>

namespace norvane {

// The one background of the window and its controls; the snapshot's
// converter makes exactly this colour transparent.
inline const QColor kWindowBackground(240, 240, 240);

// Places and sizes are laid out in twips, 15 to a pixel.
constexpr int TwipsToPixels(int twips) { return twips / 15; }
inline QRect TwipsRect(int left, int top, int width, int height)
{
    return {TwipsToPixels(left), TwipsToPixels(top), TwipsToPixels(width), TwipsToPixels(height)};
}

// Fonts chosen from Debian's packages to stand in for the window's 8.25 and
// 9.75 point sans-serif and its monospaced list font; sizes are in pixels so
// that text fits the fixed layout whatever the screen's dots per inch.
QFont WindowFont();       // the window's text, 8.25 point at 96 dpi
QFont WindowBoldFont();   // the same, bold
QFont NarrowWindowFont(); // a narrow sans-serif of the same size, for long numbers in small boxes
QFont FrameTitleFont();   // 9.75 point bold
QFont FrameLogFont();     // monospaced, 8.25 point

}  // namespace norvane
