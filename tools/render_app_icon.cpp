// Writes the desktop's icons in the hicolor theme's layout, all drawn from the
// window icon's picture:
//   render_app_icon OUTDIR NAME
// makes OUTDIR/scalable/apps/NAME.svg and OUTDIR/SxS/apps/NAME.png for the
// usual sizes S.
#include <cstdio>

#include <QDir>
#include <QFont>
#include <QPainter>
#include <QSvgGenerator>

#include "ui/app_icon.h"

namespace {

constexpr int kPngSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool WriteSvg(const QString& path, const QString& name)
{
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setTitle(name);
    svg.setSize(QSize(norvane::kAppIconUnits, norvane::kAppIconUnits));
    svg.setViewBox(QRect(0, 0, norvane::kAppIconUnits, norvane::kAppIconUnits));
    QPainter p;
    if (!p.begin(&svg))
        return false;
    // The generator writes the painter's font into every group; with no
    // application running, the default font has no size, an invalid value.
    p.setFont(QFont(QStringLiteral("sans-serif"), 10));
    norvane::PaintAppIcon(p);
    return p.end();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: render_app_icon OUTDIR NAME\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const QString name = QString::fromLocal8Bit(argv[2]);

    const QString scalable = QStringLiteral("scalable/apps");
    if (!out.mkpath(scalable) || !WriteSvg(out.filePath(scalable + "/" + name + ".svg"), name)) {
        std::fprintf(stderr, "render_app_icon: cannot write the SVG icon\n");
        return 1;
    }
    for (const int size : kPngSizes) {
        const QString folder = QStringLiteral("%1x%1/apps").arg(size);
        if (!out.mkpath(folder) || !norvane::AppIconImage(size).save(out.filePath(folder + "/" + name + ".png"))) {
            std::fprintf(stderr, "render_app_icon: cannot write the %dx%d icon\n", size, size);
            return 1;
        }
    }
    return 0;
}
