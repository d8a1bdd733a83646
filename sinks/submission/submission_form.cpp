/*
 * Builds the form body that posts one frame, checks station settings strictly, and reads bodies
 * back out of queue lines. SubmissionFormBody appends its eight fields through AppendField and
 * AppendEncoded in a fixed order. IsSubmissionFormBody walks that same order and checks each value
 * against the shape its writer produces; for the degree fields, that is the shape Degrees formats.
 * SubmissionFrameOf and SubmissionTimeOf then take single fields back out by searching for
 * "&name=". Changing how a field is written means changing its checker too, or every queued line
 * reads as damaged.
 */
#include "submission_form.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "decoder/utc_time.h"

namespace norvane {
namespace {

// Form encoding: letters, digits and "-._~" as they are, a space as "+",
// every other byte as %XX.
void AppendEncoded(std::string& out, std::string_view text)
{
    // Upper-case digits, because IsFormEncoded accepts only upper-case hex after '%'; for example
    // ':' (0x3A) becomes "%3A".
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
            c == '-' || c == '.' || c == '_' || c == '~') {
            out += c;
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += kDigits[byte >> 4];
            out += kDigits[byte & 0xF];
        }
    }
}

// The name is appended unencoded, so only plain names may be passed; '&' goes before every field
// but the first.
void AppendField(std::string& out, std::string_view name, std::string_view value)
{
    if (!out.empty())
        out += '&';
    out += name;
    out += '=';
    AppendEncoded(out, value);
}

std::string Degrees(double degrees, char positive, char negative)
{
    char text[32];
    // The sign becomes the letter: -8.955644 gives "8.95564W", rounded to five decimals.
    std::snprintf(text, sizeof text, "%.5f%c", std::fabs(degrees), degrees < 0 ? negative : positive);
    return text;
}

}  // namespace

std::optional<double> StationDegrees(std::string_view text, double limit)
{
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '-')
        digits.remove_prefix(1);
    const std::size_t point = digits.find('.');
    const std::string_view whole = digits.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : digits.substr(point + 1);
    const auto allDigits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    // The shape is checked before strtod, so an exponent, hex, "+", blanks or words never reach
    // it. "-49.731450" passes with whole "49" and six decimals; "1." fails because a point needs
    // decimals, and ".5" fails because the whole part is empty.
    if (whole.empty() || whole.size() > 3 || !allDigits(whole) || !allDigits(decimals) || decimals.size() > 6 ||
        (point != std::string_view::npos && decimals.empty()))
        return std::nullopt;
    const double value = std::strtod(std::string(text).c_str(), nullptr);
    // A value equal to `limit` is kept; only a larger magnitude is refused.
    if (std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

std::optional<std::uint32_t> StationNoradId(std::string_view text)
{
    // At most nine digits keeps the value below 10^9, within uint32, so stoul cannot overflow;
    // "000" parses to 0 and is refused below.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const auto id = static_cast<std::uint32_t>(std::stoul(std::string(text)));
    return id == 0 ? std::nullopt : std::optional<std::uint32_t>(id);
}

bool IsStationCallsign(std::string_view callsign)
{
    const auto printable = [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // Control bytes and 0x7F fail, while bytes from 0x80 up pass; the length limit counts
        // bytes, not characters.
        return byte >= ' ' && byte != 0x7F;
    };
    return !callsign.empty() && callsign.size() <= kLongestCallsign && callsign.front() != ' ' &&
           callsign.back() != ' ' && std::all_of(callsign.begin(), callsign.end(), printable);
}

bool IsSubmittableTime(std::int64_t unixMs, std::int64_t nowMs)
{
    // The Unix time of 2000-01-01 00:00 UTC in milliseconds; a day of slack above `nowMs` allows
    // for clocks that differ a little.
    constexpr std::int64_t kYear2000Ms = 946'684'800'000;
    constexpr std::int64_t kDayMs = 86'400'000;
    return unixMs >= kYear2000Ms && unixMs <= nowMs + kDayMs;
}

std::string MissingStationSettings(const SubmissionStation& station)
{
    std::string missing;
    const auto add = [&](const char* what) { missing += (missing.empty() ? "" : ", ") + std::string(what); };
    // A callsign that is none (a control byte in a settings file) counts as missing.
    if (!IsStationCallsign(station.callsign))
        add("--callsign");
    constexpr double kNearZero = 0.00001;
    // With either value absent, the same message is added through the first two tests, so value_or
    // only matters when both are present.
    const bool nowhere = std::fabs(station.latitude.value_or(0.0)) < kNearZero &&
                         std::fabs(station.longitude.value_or(0.0)) < kNearZero;
    if (!station.latitude || !station.longitude || nowhere)
        add("--latitude and --longitude (not 0,0)");
    if (!station.noradId)
        add("--norad");
    return missing;
}

std::string SubmissionTimestamp(std::int64_t unixMilliseconds)
{
    std::string text = UtcStampText(unixMilliseconds, true);
    // The character after the ten-character date becomes 'T' and 'Z' is appended, giving the shape
    // IsTimestampText expects once encoded.
    text[10] = 'T';
    text += 'Z';
    return text;
}

std::string SubmissionLongitude(double degrees) { return Degrees(degrees, 'E', 'W'); }
std::string SubmissionLatitude(double degrees) { return Degrees(degrees, 'N', 'S'); }

std::string SubmissionFormBody(const SubmissionStation& station, std::string_view frameHex, std::int64_t unixMilliseconds,
                         std::string_view version)
{
    std::string body;
    body.reserve(256 + frameHex.size());
    // This field order is the one IsSubmissionFormBody demands.
    AppendField(body, "noradID", std::to_string(station.noradId.value_or(0)));
    AppendField(body, "source", station.callsign);
    AppendField(body, "timestamp", SubmissionTimestamp(unixMilliseconds));
    AppendField(body, "frame", frameHex);
    AppendField(body, "locator", "longLat");
    AppendField(body, "longitude", SubmissionLongitude(station.longitude.value_or(0.0)));
    AppendField(body, "latitude", SubmissionLatitude(station.latitude.value_or(0.0)));
    AppendField(body, "version", version);
    return body;
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsUpperHex(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F'); }

bool AllOf(std::string_view text, bool (*is)(char))
{
    for (const char c : text)
        if (!is(c))
            return false;
    // An empty field is refused, so an empty NORAD ID or frame fails the body check.
    return !text.empty();
}

// What AppendEncoded writes: letters, digits, "-._~+" and %XX.
bool IsFormEncoded(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // A '%' needs two more characters: "a%3A" passes with i=1, while a body cut to "a%3"
            // fails.
            if (i + 2 >= text.size() || !IsUpperHex(text[i + 1]) || !IsUpperHex(text[i + 2]))
                return false;
            i += 2;
        } else if (!IsDigit(c) && !(c >= 'A' && c <= 'Z') && !(c >= 'a' && c <= 'z') && c != '-' && c != '.' &&
                   c != '_' && c != '~' && c != '+') {
            return false;
        }
    }
    return true;
}

// "dd.ddddd" followed by one of the two hemisphere letters, up to `whole` digits before the point.
bool IsDegrees(std::string_view text, std::size_t whole, char positive, char negative)
{
    const std::size_t point = text.find('.');
    // The size is the point, five decimals and the letter: "49.73145N" has its point at 2 and a
    // size of 9.
    if (point == std::string_view::npos || point == 0 || point > whole || text.size() != point + 7)
        return false;
    const char side = text.back();
    return AllOf(text.substr(0, point), IsDigit) && AllOf(text.substr(point + 1, 5), IsDigit) &&
           (side == positive || side == negative);
}

// The timestamp as AppendEncoded writes it: 2026-12-13T10%3A21%3A33.560Z.
bool IsTimestampText(std::string_view text)
{
    // Each 'd' stands for any digit; every other character must match exactly, the colons as
    // "%3A".
    static constexpr std::string_view kShape = "dddd-dd-ddTdd%3Add%3Add.dddZ";
    if (text.size() != kShape.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (kShape[i] == 'd' ? !IsDigit(text[i]) : text[i] != kShape[i])
            return false;
    return true;
}

}  // namespace

bool IsSubmissionFormBody(std::string_view body)
{
    static constexpr std::string_view kNames[] = {"noradID",  "source",    "timestamp", "frame",
                                                  "locator",  "longitude", "latitude",  "version"};
    std::string_view values[std::size(kNames)];
    std::size_t at = 0;
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        const std::string_view name = kNames[i];
        // Each name must start exactly where the previous value ended, followed by '='.
        if (body.substr(at, name.size()) != name || body.substr(at + name.size(), 1) != "=")
            return false;
        at += name.size() + 1;
        // Values are encoded, so a '&' in them would be "%26" and every '&' here splits fields.
        const std::size_t end = std::min(body.find('&', at), body.size());
        values[i] = body.substr(at, end - at);
        at = end + 1;
        // Only the last field may run to the end: a body cut inside the frame ends at field 3 and
        // fails, and one with a ninth field fails at version.
        if ((end == body.size()) != (i + 1 == std::size(kNames)))
            return false;
    }
    const std::string_view frame = values[3];
    // Even length, because each frame byte is two hex digits.
    return AllOf(values[0], IsDigit) && !values[1].empty() && IsFormEncoded(values[1]) &&
           IsTimestampText(values[2]) && AllOf(frame, IsUpperHex) && frame.size() % 2 == 0 &&
           values[4] == "longLat" && IsDegrees(values[5], 3, 'E', 'W') && IsDegrees(values[6], 2, 'N', 'S') &&
           !values[7].empty() && IsFormEncoded(values[7]);
}

std::string_view SubmissionFrameOf(std::string_view body)
{
    // The leading '&' anchors on a field boundary, since an encoded value cannot contain '&' or
    // '='.
    static constexpr std::string_view kField = "&frame=";
    const std::size_t at = body.find(kField);
    if (at == std::string_view::npos)
        return {};
    const std::size_t from = at + kField.size();
    // With no later '&', find gives npos, and substr clamps the count to the body's end.
    return body.substr(from, body.find('&', from) - from);
}

std::optional<std::int64_t> SubmissionTimeOf(std::string_view body)
{
    static constexpr std::string_view kField = "&timestamp=";
    const std::size_t at = body.find(kField);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view text = body.substr(at + kField.size(), body.find('&', at + kField.size()) - at - kField.size());
    if (!IsTimestampText(text))
        return std::nullopt;
    // 2026-12-13T10%3A21%3A33.560Z: the date and time without their encoding.
    const std::string plain = std::string(text.substr(0, 13)) + ':' + std::string(text.substr(16, 2)) + ':' +
                              std::string(text.substr(21, 2));
    // The shape check admits any digits, so whether the date is real is left to ParseUtcDateTime;
    // when it gives nothing, so does this.
    const std::optional<std::int64_t> seconds = ParseUtcDateTime(plain, "T");
    if (!seconds)
        return std::nullopt;
    // The milliseconds sit at positions 24 to 26, "560" in the example above.
    const int milliseconds = (text[24] - '0') * 100 + (text[25] - '0') * 10 + (text[26] - '0');
    return *seconds * 1000 + milliseconds;
}

}  // namespace norvane
