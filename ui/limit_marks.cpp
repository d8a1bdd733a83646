/*
 * Turns a limit crossing into words and shows it on a value box, through the text colour, the
 * tooltip and the accessible description.
 */
#include "limit_marks.h"

#include <QApplication>
#include <QLineEdit>

#include "ui/panel_text.h"

namespace norvane {

QString LimitText(const LimitCrossing& crossing, const QString& unit, const QLocale& locale)
{
    const bool low = IsLow(crossing.kind);
    // Traced: a red high crossing at 60 with unit "C" gives "above the red high limit 60 C".
    QString text = QLatin1String(low ? "below" : "above") + QStringLiteral(" the ") +
                   QLatin1String(IsRed(crossing.kind) ? "red" : "yellow") + QLatin1Char(' ') +
                   QLatin1String(low ? "low" : "high") + QStringLiteral(" limit ") +
                   LocaleNumberText(crossing.limit, locale);
    if (!unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    return text;
}

void MarkValueBox(QLineEdit& box, const std::optional<LimitCrossing>& crossing, const QString& unit,
                  const QLocale& locale)
{
    QPalette palette = box.palette();
    const QColor text = crossing ? LimitColour(crossing->kind) : QApplication::palette(&box).color(QPalette::Text);
    // The palette is set again only when the colour differs, so marking a box with the same state
    // changes nothing.
    if (palette.color(QPalette::Text) != text) {
        palette.setColor(QPalette::Text, text);
        box.setPalette(palette);
    }
    QString note;
    if (crossing) {
        note = LimitText(*crossing, unit, locale);
        // Capitalised for the tooltip: "Above the red high limit 60 C".
        note[0] = note[0].toUpper();
    }
    // With no crossing the note is empty, which clears both the tooltip and the description.
    box.setToolTip(note);
    box.setAccessibleDescription(note);
}

}  // namespace norvane
