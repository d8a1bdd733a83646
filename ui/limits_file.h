#pragma once

#include <string>
#include <string_view>

#include "decoder/field_limits.h"

namespace norvane {

inline constexpr std::string_view kLimitsFileName = "limits.ini";

// What limits.ini sets, and how much of it was passed over.
struct LimitsFile {
    LimitsTable limits{};
    int badLines = 0;       // lines that were not understood and were ignored
    int firstBadLine = 0;   // the number of the first of them, counted from 1
    bool cutShort = false;  // longer than the settings read limit; the lines past it were not read
};

// Applies the lines of a limits.ini text in file order, one line per field:
//   <caption>=<red low>,<yellow low>,<yellow high>,<red high>
// The caption matches a field's in any letter case; each limit is a number
// with a point as decimal separator, or empty for none; given limits rise
// from left to right. A "#" starts a comment; blanks and tabs around the
// parts do not count; for each field the last line that names it decides.
// Any other line is ignored and counted. Lines end and a byte-order mark is
// skipped as in conf.ini.
LimitsFile ParseLimitsText(std::string_view text);

// Reads limits.ini at `path` with conf.ini's read limit; a file that cannot
// be read sets no limits.
LimitsFile ReadLimitsFile(const std::string& path);

// What the status line says about the file read, or "" when all is well.
std::string LimitsFileNotes(const LimitsFile& file);

}  // namespace norvane
