#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

inline constexpr const char* kSubmissionDefaultUrl = "https://db.satnogs.org/api/telemetry/";
// The database keeps at most this many characters of a callsign.
inline constexpr std::size_t kLongestCallsign = 45;

// Who submits, from where, for which satellite, and to which server.
struct SubmissionStation {
    std::string callsign;
    std::optional<double> latitude;   // decimal degrees, north positive
    std::optional<double> longitude;  // decimal degrees, east positive
    std::optional<std::uint32_t> noradId;
    std::string url = kSubmissionDefaultUrl;
};

// The station's settings reach a public database, so they are read as
// strictly as input: degrees as plain decimals (an optional "-", digits, at
// most six decimals; no exponent, no hexadecimal, no sign "+") within
// `limit`; a NORAD ID as plain decimal digits, 1 to 999999999; a callsign of
// 1 to 45 printable characters without blanks at either end.
std::optional<double> StationDegrees(std::string_view text, double limit);
std::optional<std::uint32_t> StationNoradId(std::string_view text);
bool IsStationCallsign(std::string_view callsign);

// Whether a frame received at `unixMs` may be submitted: from 2000-01-01 to a
// day after `nowMs`. A stamp outside is a clock that was wrong.
bool IsSubmittableTime(std::int64_t unixMs, std::int64_t nowMs);

// What the station still lacks (or holds wrongly, for the callsign) before
// frames can be submitted, as the command line names it ("--callsign,
// --norad"); empty when complete. A position within 0.00001 degrees of 0,0
// counts as none: it is what a station that never set one would send.
std::string MissingStationSettings(const SubmissionStation& station);

// "2026-12-13T10:21:33.560Z" for milliseconds since 1970-01-01 UTC.
std::string SubmissionTimestamp(std::int64_t unixMilliseconds);
// "8.95564E" / "8.95564W" and "49.73145N" / "49.73145S": five decimals.
std::string SubmissionLongitude(double degrees);
std::string SubmissionLatitude(double degrees);

// The form body of one frame: `frameHex` is the AX.25 frame, upper-case hex
// without the KISS command byte. The station must be complete.
std::string SubmissionFormBody(const SubmissionStation& station, std::string_view frameHex, std::int64_t unixMilliseconds,
                         std::string_view version);

// Whether `body` is a form body as SubmissionFormBody makes it: its fields
// in their order, each of its form. A line of the queue damaged by a cut or a
// stray byte is none, and is never posted.
bool IsSubmissionFormBody(std::string_view body);

// The frame's hex text back out of a form body made by SubmissionFormBody; empty
// when it has none.
std::string_view SubmissionFrameOf(std::string_view body);

// The receive time of a form body made by SubmissionFormBody, in milliseconds
// since 1970-01-01 UTC; nothing when it has none.
std::optional<std::int64_t> SubmissionTimeOf(std::string_view body);

}  // namespace norvane
