#include "position_box.h"

#include <QFontMetrics>
#include <QLineEdit>

#include "ui/window_style.h"

namespace norvane {
namespace {

// A line edit keeps this much room beside its text, on each side.
constexpr int kLineEditMargin = 2;
// Smaller than this, digits are no longer told apart.
constexpr int kSmallestPixelSize = 7;

int RoomForText(const QLineEdit& box)
{
    const QMargins margins = box.textMargins();
    return box.contentsRect().width() - margins.left() - margins.right() - 2 * kLineEditMargin - 1;  // 1: the cursor
}

QFont FittingFont(const QString& text, int room)
{
    const QFont regular = WindowFont();
    if (QFontMetrics(regular).horizontalAdvance(text) <= room)
        return regular;
    QFont narrow = NarrowWindowFont();
    for (int size = regular.pixelSize(); size > kSmallestPixelSize; --size) {
        narrow.setPixelSize(size);
        if (QFontMetrics(narrow).horizontalAdvance(text) <= room)
            return narrow;
    }
    narrow.setPixelSize(kSmallestPixelSize);
    return narrow;
}

}  // namespace

void ShowPositionText(QLineEdit& box, const QString& text)
{
    const QFont font = FittingFont(text, RoomForText(box));
    if (font != box.font())
        box.setFont(font);
    box.setText(text);
    box.setCursorPosition(0);
}

}  // namespace norvane
