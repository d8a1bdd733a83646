#pragma once

class QLocale;

namespace norvane {

// The locale's decimal separator as one Latin-1 byte for the CSV file, or '.'
// when the locale's separator is not a single Latin-1 character.
//
// The window and the command-line decoder both take it from a QLocale: Qt
// derives the user's locale from LC_ALL, LC_NUMERIC and LANG with locale data
// of its own, whereas the C library knows only the locales installed, so
// asking the C library would make the two disagree for a locale that is named
// but not installed.
char DecimalSeparatorByte(const QLocale& locale);

}  // namespace norvane
