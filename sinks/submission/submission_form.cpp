#include "submission_form.h"

#include <cmath>
#include <cstdio>

#include "decoder/utc_time.h"

namespace norvane {
namespace {

// Form encoding: letters, digits and "-._~" as they are, a space as "+",
// every other byte as %XX.
void AppendEncoded(std::string& out, std::string_view text)
{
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
    std::snprintf(text, sizeof text, "%.5f%c", std::fabs(degrees), degrees < 0 ? negative : positive);
    return text;
}

}  // namespace

std::string MissingStationSettings(const SubmissionStation& station)
{
    std::string missing;
    const auto add = [&](const char* what) { missing += (missing.empty() ? "" : ", ") + std::string(what); };
    if (station.callsign.empty())
        add("--callsign");
    const bool nowhere = station.latitude.value_or(0.0) == 0.0 && station.longitude.value_or(0.0) == 0.0;
    if (!station.latitude || !station.longitude || nowhere)
        add("--latitude and --longitude (not 0,0)");
    if (!station.noradId)
        add("--norad");
    return missing;
}

std::string SubmissionTimestamp(std::int64_t unixMilliseconds)
{
    std::string text = UtcStampText(unixMilliseconds, true);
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

std::string_view SubmissionFrameOf(std::string_view body)
{
    static constexpr std::string_view kField = "&frame=";
    const std::size_t at = body.find(kField);
    if (at == std::string_view::npos)
        return {};
    const std::size_t from = at + kField.size();
    return body.substr(from, body.find('&', from) - from);
}

}  // namespace norvane
