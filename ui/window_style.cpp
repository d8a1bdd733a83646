#include "window_style.h"

#include <QStringList>

namespace norvane {
namespace {

// Liberation Sans has the widths of the common Windows sans-serif faces, so
// captions measured for them fit; DejaVu is the fallback every Debian has.
QFont SansFont(int pixels, bool bold)
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

}  // namespace

QFont WindowFont() { return SansFont(11, false); }

QFont WindowBoldFont() { return SansFont(11, true); }

QFont NarrowWindowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Sans Narrow"), QStringLiteral("DejaVu Sans Condensed")});
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(11);
    return font;
}

QFont FrameTitleFont() { return SansFont(13, true); }

QFont FrameLogFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
    font.setStyleHint(QFont::Monospace);
    font.setPixelSize(11);
    return font;
}

}  // namespace norvane
