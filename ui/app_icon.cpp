/*
 * Paints the program icon in a square of kAppIconUnits units, so one drawing serves the vector
 * file and every pixel size. AppIconImage scales a painter to the asked size and paints into an
 * opaque image; AppIcon wraps that image as a QIcon. The layers go back to front: sky, stars,
 * earth, satellite, then waves over it.
 */
#include "app_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace norvane {

void PaintAppIcon(QPainter& p)
{
    p.fillRect(QRectF(0, 0, kAppIconUnits, kAppIconUnits), QColor(16, 28, 64));
    p.setRenderHint(QPainter::Antialiasing);

    // Stars.
    p.setPen(QColor(200, 210, 255));
    for (const QPoint& star : {QPoint(6, 8), QPoint(20, 4), QPoint(54, 10), QPoint(8, 30), QPoint(58, 34)})
        p.drawPoint(star);

    // The limb of the earth along the bottom.
    QRadialGradient sea(QPointF(32, 110), 70);
    sea.setColorAt(0.0, QColor(60, 140, 220));
    sea.setColorAt(1.0, QColor(20, 70, 150));
    p.setPen(QPen(QColor(150, 210, 255), 1.5));
    p.setBrush(sea);
    // The circle's top lies at 112 - 60 = 52, so only a cap from there down shows.
    p.drawEllipse(QPointF(32, 112), 60, 60);

    // The satellite: a body with two solar panels, tilted.
    p.save();
    p.translate(34, 24);
    // A negative angle turns the satellite anticlockwise on screen, since Qt's y runs downwards.
    p.rotate(-20);
    p.setPen(QPen(QColor(30, 30, 30), 1));
    p.setBrush(QColor(60, 90, 200));
    p.drawRect(QRectF(-22, -4, 13, 8));
    p.drawRect(QRectF(9, -4, 13, 8));
    p.setPen(QPen(QColor(220, 220, 220), 1));
    p.drawLine(QPointF(-9, 0), QPointF(-5, 0));
    p.drawLine(QPointF(5, 0), QPointF(9, 0));
    p.setPen(QPen(QColor(40, 40, 40), 1));
    p.setBrush(QColor(230, 180, 60));
    p.drawRect(QRectF(-5, -6, 10, 12));
    p.setPen(QPen(QColor(230, 230, 230), 1.5));
    p.drawLine(QPointF(0, 6), QPointF(0, 12));
    p.restore();

    // Radio waves towards the ground.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(255, 120, 60), 2, Qt::SolidLine, Qt::RoundCap));
    // Radii 8, 14 and 20 give three arcs; angles are in sixteenths of a degree, so each spans
    // -120° to -60°, the part below their shared centre.
    for (int r = 8; r <= 20; r += 6)
        p.drawArc(QRectF(36 - r, 36 - r, 2 * r, 2 * r), -120 * 16, 60 * 16);
}

QImage AppIconImage(int size)
{
    // The fill at the start of PaintAppIcon covers every pixel, which matters as the image has no
    // transparency.
    QImage image(size, size, QImage::Format_RGB32);  // 24-bit colour, no transparency
    QPainter p(&image);
    // Dividing as doubles keeps a size that is not a multiple of the units from truncating to a
    // whole factor.
    p.scale(size / double(kAppIconUnits), size / double(kAppIconUnits));
    PaintAppIcon(p);
    p.end();
    return image;
}

QIcon AppIcon() { return QIcon(QPixmap::fromImage(AppIconImage())); }

}  // namespace norvane
