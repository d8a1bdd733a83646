#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace norvane {

// The number text with the locale's decimal separator.
QString LocaleNumberText(double value, const QLocale& locale);

// 1970-01-01 00:00:00 plus `seconds`, without a time zone or daylight
// saving shift; an invalid QDateTime when the sum cannot be formed.
QDateTime UnixSecondsToDate(double seconds);

// The locale's short date, a blank and its long time without the time zone
// name; the date alone at exactly midnight; empty for an invalid value.
QString DateTimeText(const QDateTime& when, const QLocale& locale);

// The text of a field's value box.
QString FieldValueText(int field, double value, const QLocale& locale);

// The chart frame's caption for a field: caption, and the unit in
// parentheses when the field has a non-empty unit label.
QString ChartTitle(const QString& caption, const QString& unit);

// The navigator's position text, for example "#3 / 17".
QString PositionText(int position, int maximum);

}  // namespace norvane
