// The desktop's icons, made at build time, show the window icon's picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "ui/app_icon.h"

namespace norvane {
namespace {

// The mean difference per colour channel, 0..255.
double MeanDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row), q = y.pixel(col, row);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) + std::abs(qBlue(p) - qBlue(q));
        }
    return sum / (3.0 * x.width() * x.height());
}

const QDir kIcons(QStringLiteral(NORVANE_ICON_DIR));
const QString kName = QStringLiteral(NORVANE_APP_ID);

TEST(DesktopIcons, EveryPngIsTheWindowIconAtItsSize)
{
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage png(kIcons.filePath(QStringLiteral("%1x%1/apps/").arg(size) + kName + ".png"));
        ASSERT_EQ(png.size(), QSize(size, size)) << size;
        EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), AppIconImage(size)) << size;
    }
    EXPECT_EQ(AppIconImage(), AppIconImage(64)) << "the window icon is the 64 x 64 picture";
}

TEST(DesktopIcons, TheSvgDrawsTheWindowIconsPicture)
{
    QSvgRenderer svg(kIcons.filePath("scalable/apps/" + kName + ".svg"));
    ASSERT_TRUE(svg.isValid());
    for (const int size : {64, 256}) {
        QImage drawn(size, size, QImage::Format_RGB32);
        drawn.fill(Qt::black);
        QPainter p(&drawn);
        svg.render(&p);
        p.end();
        // Antialiasing differs between the two paint engines, the picture does not.
        EXPECT_LT(MeanDifference(drawn, AppIconImage(size)), 4.0) << size;
    }
}

}  // namespace
}  // namespace norvane
