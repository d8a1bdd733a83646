#include "position_box.h"

#include <QFontMetrics>
#include <QLineEdit>

#include "ui/window_style.h"

namespace norvane {
namespace {

// A line edit keeps this much room beside its text on each side, and one
// pixel for the cursor.
constexpr int kLineEditMargin = 2;
constexpr int kCursorWidth = 1;
// Smaller than this, digits are no longer told apart.
constexpr int kSmallestPixelSize = 7;

bool Fits(const QFont& font, const QString& text, int room) { return QFontMetrics(font).horizontalAdvance(text) <= room; }

}  // namespace

void ShowPositionText(QLineEdit& box, const QString& text)
{
    const int wholeRoom = box.contentsRect().width() - 2 * kLineEditMargin - kCursorWidth;
    QFont font = WindowFont();
    QMargins margins(0, 0, kPositionBoxSpareRight, 0);
    if (!Fits(font, text, wholeRoom - kPositionBoxSpareRight)) {
        margins = QMargins();
        font = NarrowWindowFont();
        for (int size = font.pixelSize(); size > kSmallestPixelSize && !Fits(font, text, wholeRoom); --size)
            font.setPixelSize(size - 1);
    }
    if (font != box.font())
        box.setFont(font);
    if (margins != box.textMargins())
        box.setTextMargins(margins);
    box.setText(text);
    box.setCursorPosition(0);
}

}  // namespace norvane
