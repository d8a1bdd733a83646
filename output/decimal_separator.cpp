/*
 * Reduces the locale's decimal point to one byte for CSV number text, or else '.'.
 */
#include "decimal_separator.h"

#include <QLocale>
#include <QString>

namespace norvane {

char DecimalSeparatorByte(const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() <= 0xFF)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

}  // namespace norvane
