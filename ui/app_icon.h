#pragma once

#include <QIcon>
#include <QImage>

class QPainter;

namespace norvane {

// The program's picture: a satellite over the limb of the earth, sending.
// Drawn here so that no binary file needs keeping; the window icon and the
// desktop's icons (SVG and PNGs, made at build time) all come from it.
inline constexpr int kAppIconUnits = 64;

// Paints the picture, background included, into 0..kAppIconUnits on both axes.
void PaintAppIcon(QPainter& p);
QImage AppIconImage(int size = kAppIconUnits);
QIcon AppIcon();

}  // namespace norvane
