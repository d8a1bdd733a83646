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

// What the station still lacks before frames can be submitted, as the
// command line names it ("--callsign, --norad"); empty when complete. A
// position of 0,0 counts as none: it is what a station that never set one
// would send.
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

}  // namespace norvane
