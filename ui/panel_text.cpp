/*
 * Turns panel values into display text. Numbers use the locale's decimal separator. Field 1 is
 * read as Unix seconds and shown as a date and time. Field 2 is shown as hexadecimal and field 4
 * as OFF or ON. WithoutTimeZone strips the zone from the locale's long time format so that the
 * time text carries no zone name.
 */
#include "panel_text.h"

#include <cmath>

#include "decoder/number_text.h"

namespace norvane {
namespace {

// These field numbers match those in the panel layout, where field 1 is also the timestamp.
constexpr int kTimestampField = 1;
constexpr int kFirmwareField = 2;
constexpr int kDigipeaterField = 4;

// Drops the time zone ("t") from a QLocale time format, with the blank that
// joined it, leaving quoted literals alone.
QString WithoutTimeZone(const QString& format)
{
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format.at(i);
        // A quote toggles literal mode, so a 't' inside quoted text is kept.
        if (c == u'\'') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted || c != u't') {
            out += c;
            continue;
        }
        // A run such as "tttt" is one zone token and is skipped whole.
        while (i + 1 < format.size() && format.at(i + 1) == u't')
            ++i;
        // One joining blank goes with the token: "h:mm:ss t" loses the blank before it, and "t
        // h:mm" loses the blank after it.
        if (out.endsWith(u' '))
            out.chop(1);
        else if (i + 1 < format.size() && format.at(i + 1) == u' ')
            ++i;
    }
    return out.trimmed();
}

}  // namespace

QString LocaleNumberText(double value, const QLocale& locale)
{
    const QString separator = locale.decimalPoint();
    // A separator that fits in one Latin-1 character goes straight to NumberText. Any other
    // separator is written as '.' first and then replaced.
    if (separator.size() == 1 && separator.at(0).unicode() < 0x100)
        return QString::fromLatin1(NumberText(value, static_cast<char>(separator.at(0).unicode())));
    QString text = QString::fromLatin1(NumberText(value, '.'));
    text.replace(u'.', separator);
    return text;
}

QDateTime UnixSecondsToDate(double seconds)
{
    // QDateTime covers far more than any 32-bit count; beyond a few
    // thousand years the sum is refused like an overflow would be.
    constexpr double kLimit = 1e14;
    // NaN, infinities and magnitudes above 1e14 give an invalid QDateTime, which DateTimeText
    // turns into empty text.
    if (!std::isfinite(seconds) || std::fabs(seconds) > kLimit)
        return {};
    const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    // Rounds to the nearest whole second, with halves away from zero, so 86399.5 gives 1970-01-02
    // 00:00:00 UTC.
    return epoch.addSecs(static_cast<qint64>(std::llround(seconds)));
}

QString DateTimeText(const QDateTime& when, const QLocale& locale)
{
    if (!when.isValid())
        return {};
    const QString date = locale.toString(when.date(), QLocale::ShortFormat);
    // At exactly 00:00:00.000 only the date is shown, as for 86400 seconds.
    if (when.time() == QTime(0, 0))
        return date;
    return date + u' ' + locale.toString(when.time(), WithoutTimeZone(locale.timeFormat(QLocale::LongFormat)));
}

QString FieldValueText(int field, double value, const QLocale& locale)
{
    switch (field) {
    case kTimestampField:
        return DateTimeText(UnixSecondsToDate(value), locale);
    case kFirmwareField:
        // The fractional part is dropped by the cast, so 255.9 becomes "0xFF".
        return QStringLiteral("0x") + QString::number(static_cast<qlonglong>(value), 16).toUpper();
    case kDigipeaterField:
        // Only an exact zero reads OFF; 3 reads "ON " followed by the locale's number text for 3.
        return value == 0 ? QStringLiteral("OFF") : QStringLiteral("ON ") + LocaleNumberText(value, locale);
    default:
        return LocaleNumberText(value, locale);
    }
}

QString ChartTitle(const QString& caption, const QString& unit)
{
    if (unit.isEmpty())
        return caption;
    // "Voltage" with unit "V" gives "Voltage (V)".
    return caption + QStringLiteral(" (") + unit + u')';
}

QString PositionText(int position, int maximum)
{
    return QStringLiteral("#%1 / %2").arg(position).arg(maximum);
}

}  // namespace norvane
