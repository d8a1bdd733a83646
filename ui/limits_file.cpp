/*
 * Parses limits.ini text line by line into a table of limits indexed by field. Each line is
 * stripped of its comment and blanks, split at "=" into a caption and four comma-separated limits,
 * and accepted only when the caption names a field, each limit parses, and the given limits do not
 * fall from left to right. Lines that are not accepted are counted and the first of them is
 * remembered, and LimitsFileNotes turns that count, along with a cut-short read, into status text.
 */
#include "limits_file.h"

#include <array>
#include <charconv>
#include <cmath>

#include "decoder/field_table.h"
#include "decoder/trim_blanks.h"
#include "ui/settings_file.h"

namespace norvane {
namespace {

// Returns the index of the first field whose caption matches, or -1 when none does.
int FieldOfCaption(std::string_view caption)
{
    const auto& fields = BeaconFields();
    for (int i = 0; i < kBeaconFields; ++i)
        if (SameLetters(caption, fields[static_cast<std::size_t>(i)].caption))
            return i;
    return -1;
}

// An empty text is no limit; anything but a whole finite number fails.
bool ParseLimit(std::string_view text, std::optional<double>& limit)
{
    text = TrimBlanks(text);
    if (text.empty()) {
        limit.reset();
        return true;
    }
    double value = 0;
    // from_chars reads a point as the decimal separator whatever the locale, and the whole text
    // must be used: "12abc" stops after "12" and fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return false;
    limit = value;
    return true;
}

// The field and its limits of one line; false for a line not understood.
bool ParseLine(std::string_view line, int& field, FieldLimits& limits)
{
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return false;
    field = FieldOfCaption(TrimBlanks(line.substr(0, equals)));
    if (field < 0)
        return false;
    // The slots follow the order of the limits on the line: red low, yellow low, yellow high, red
    // high.
    std::array<std::optional<double>*, 4> slots{&limits.redLow, &limits.yellowLow, &limits.yellowHigh,
                                                &limits.redHigh};
    std::string_view rest = line.substr(equals + 1);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const auto comma = rest.find(',');
        const bool last = i + 1 == slots.size();
        // Only the fourth limit may lack a comma after it. For "Temp=1,2,3", the third part has no
        // comma but is not the last, so the line fails.
        if (last != (comma == std::string_view::npos))
            return false;  // fewer or more than four limits
        if (!ParseLimit(rest.substr(0, comma), *slots[i]))
            return false;
        rest = last ? std::string_view{} : rest.substr(comma + 1);
    }
    // Limits out of order are a slip of the pen: the line means nothing sure.
    std::optional<double> before;
    // Empty limits are skipped and equal ones pass: ",5,,3" fails because 3 is below 5, while
    // "1,1,,2" passes.
    for (const auto* slot : slots) {
        if (!*slot)
            continue;
        if (before && **slot < *before)
            return false;
        before = *slot;
    }
    return true;
}

}  // namespace

LimitsFile ParseLimitsText(std::string_view text)
{
    LimitsFile file;
    int number = 0;
    ForEachSettingsLine(text, [&](std::string_view line) {
        ++number;
        // The comment is cut off before trimming, so "Temp=1,2,3,4 # note" keeps only the limits.
        line = TrimBlanks(line.substr(0, line.find('#')));
        if (line.empty())
            return;
        int field = -1;
        FieldLimits limits;
        if (ParseLine(line, field, limits)) {
            // A later line for the same field replaces the earlier one whole, so the last line
            // decides.
            file.limits[static_cast<std::size_t>(field)] = limits;
        } else if (file.badLines++ == 0) {
            file.firstBadLine = number;
        }
    });
    return file;
}

LimitsFile ReadLimitsFile(const std::string& path)
{
    const SettingsText read = ReadSettingsText(path);
    LimitsFile file = ParseLimitsText(read.text);
    file.cutShort = read.cutShort;
    return file;
}

std::string LimitsFileNotes(const LimitsFile& file)
{
    std::string notes;
    if (file.badLines == 1)
        notes = std::string(kLimitsFileName) + ": line " + std::to_string(file.firstBadLine) + " ignored";
    else if (file.badLines > 1)
        notes = std::string(kLimitsFileName) + ": " + std::to_string(file.badLines) +
                " lines ignored, the first at line " + std::to_string(file.firstBadLine);
    // A cut-short read is added after any note about bad lines, joined with "; ".
    if (file.cutShort)
        notes += (notes.empty() ? "" : "; ") + CutShortNote(kLimitsFileName);
    return notes;
}

}  // namespace norvane
