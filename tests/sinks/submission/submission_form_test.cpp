// The form of a submission: every field as the satellite database reads it,
// checked against the test server's own reading of a body.
#include <gtest/gtest.h>

#include "sinks/submission/submission_form.h"
#include "tests/sinks/submission/submission_test_server.h"

namespace norvane {
namespace {

// Builds a station with a callsign that holds both a space and a dash, which the form encoding
// must carry through. Only the position varies between tests; the NORAD ID is fixed.
SubmissionStation Station(double latitude, double longitude)
{
    SubmissionStation station;
    station.callsign = "DL0ABC-7 Hof";
    station.latitude = latitude;
    station.longitude = longitude;
    station.noradId = 99999;
    return station;
}

// Times are milliseconds since the epoch. The millisecond part is always padded to three digits,
// so 5 ms gives ".005" and not ".5", because the server's regex demands exactly three digits
// before the Z.
TEST(SubmissionForm, TimesHaveThreeMillisecondDigitsAndZ)
{
    struct Case {
        std::int64_t ms;
        const char* text;
    } cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {1797157293560, "2026-12-13T10:21:33.560Z"},
        {1797157293005, "2026-12-13T10:21:33.005Z"},
        {1797157293999, "2026-12-13T10:21:33.999Z"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubmissionTimestamp(c.ms), c.text) << c.ms;
}

// The sign becomes the hemisphere letter and the magnitude is rounded to five decimals, so
// -8.955646 gives 8.95565W. The formatters check no range: -179.999999 rounds up to 180.00000,
// even as a latitude. Zero gets E and N.
TEST(SubmissionForm, PositionsHaveFiveDecimalsAndAHemisphereLetter)
{
    struct Case {
        double degrees;
        const char* longitude;
        const char* latitude;
    } cases[] = {
        {8.955644, "8.95564E", "8.95564N"},
        {-8.955646, "8.95565W", "8.95565S"},
        {49.73145, "49.73145E", "49.73145N"},
        {-179.999999, "180.00000W", "180.00000S"},
        {0.0, "0.00000E", "0.00000N"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SubmissionLongitude(c.degrees), c.longitude) << c.degrees;
        EXPECT_EQ(SubmissionLatitude(c.degrees), c.latitude) << c.degrees;
    }
}

// The body passes the server's checks, and every field reads back as given:
// the callsign's space and dash survive the form encoding.
TEST(SubmissionForm, BodyIsTakenByTheServerWithEveryField)
{
    const std::string hex = "82A0A4A69E9C60A0A682A840406082A492A6A6406103F0";
    // A negative position checks both the W and S letters in the same body.
    const std::string body = SubmissionFormBody(Station(-33.5, -70.25), hex, 1797157293560, "0.2");
    testing::SubmissionFields fields;
    // Problem parses the body into fields and returns an empty string when the server would accept
    // it. The body is printed if it fails.
    EXPECT_EQ(testing::SubmissionTestServer::Problem("application/x-www-form-urlencoded", body, fields), "") << body;
    // The source reads back as the callsign with its space and dash, so the encoder's '+' and
    // percent escapes match the server's decoding.
    const testing::SubmissionFields expected{
        {"noradID", "99999"},     {"source", "DL0ABC-7 Hof"}, {"timestamp", "2026-12-13T10:21:33.560Z"},
        {"frame", hex},           {"locator", "longLat"},     {"longitude", "70.25000W"},
        {"latitude", "33.50000S"}, {"version", "0.2"},
    };
    EXPECT_EQ(fields, expected);
    // SubmissionFrameOf reads the frame back out of a finished body unchanged.
    EXPECT_EQ(SubmissionFrameOf(body), hex);
}

// What the queue holds is posted only when it is a body as made here: a line
// damaged on disk is told apart, whatever part of it changed.
TEST(SubmissionForm, OnlyABodyAsMadeHereIsOneWhateverPartChanged)
{
    // Longitude 179.5 and latitude -49.73145 give 179.50000E and 49.73145S, the exact text that
    // several damaged cases below search for. The frame is 100 hex digits.
    const std::string body =
        SubmissionFormBody(Station(-49.73145, 179.5), "82A0A4A69E9C60A0A6" + std::string(82, 'F'), 1797157293560, "0.2");
    EXPECT_TRUE(IsSubmissionFormBody(body)) << body;
    // A frame of "00", time 0 and a version with '~' and '+' still make a valid body.
    EXPECT_TRUE(IsSubmissionFormBody(SubmissionFormBody(Station(0.5, -0.25), "00", 0, "1.0~rc+1")));
    // Replaces the first match. If the text is absent, EXPECT_NE fails and the unchanged body also
    // fails EXPECT_FALSE, so a stale pattern cannot pass unnoticed.
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = body;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    // The damage covers truncation, an extra field, a renamed key, an emptied or control-character
    // source, an unescaped colon, two-digit milliseconds, lower-case or odd-length hex, another
    // locator, short decimals, a wrong hemisphere, an empty version, and swapped field order.
    // Order is therefore checked too.
    for (const std::string& damaged :
         {body.substr(0, body.size() - 1) + "&", body.substr(0, 40), body.substr(40), body + "&more=1",
          changed("noradID=", "noradId="), changed("source=DL0ABC-7+Hof&", "source=&"),
          changed("source=DL0ABC", "source=DL0\x01" "BC"), changed("T10%3A21", "T10:21"), changed("560Z", "56Z"),
          changed("&frame=82A0", "&frame=82a0"), changed("&frame=82A0", "&frame=2A0"), changed("longLat", "qth"),
          changed("179.50000E", "179.5E"), changed("49.73145S", "49.73145E"), changed("&version=0.2", "&version="),
          changed("&locator=longLat&longitude=179.50000E", "&longitude=179.50000E&locator=longLat")})
        EXPECT_FALSE(IsSubmissionFormBody(damaged)) << damaged;
}

// What reaches a public database is read as strictly as input.
TEST(SubmissionForm, StationSettingsAreReadStrictly)
{
    // Accepted text is a plain decimal with an optional minus, at most six decimals, and a value
    // within the limit. Exponents, hex floats, '+', spaces, bare dots, nan, inf and commas are
    // refused.
    const struct {
        const char* text;
        std::optional<double> degrees;  // within 90
    } degrees[] = {
        {"49.73145", 49.73145}, {"-8.5", -8.5}, {"0", 0.0}, {"90", 90.0}, {"12.123456", 12.123456},
        {"12.1234567", {}}, {"91", {}}, {"1e-300", {}}, {"0x1p3", {}}, {"+5", {}}, {" 5", {}}, {"5.", {}},
        {".5", {}}, {"", {}}, {"-", {}}, {"nan", {}}, {"inf", {}}, {"5,5", {}},
    };
    for (const auto& c : degrees)
        EXPECT_EQ(StationDegrees(c.text, 90), c.degrees) << c.text;
    // The second argument is the limit: 180 for longitude, 90 for latitude.
    EXPECT_EQ(StationDegrees("179.999999", 180), 179.999999);

    // IDs are digits only, from 1 to 999999999. Zero, signs and a tenth digit are refused.
    const struct {
        const char* text;
        std::optional<std::uint32_t> id;
    } ids[] = {{"42017", 42017u}, {"999999999", 999999999u}, {"0", {}}, {"+5", {}}, {"-5", {}}, {" 5", {}},
               {"1000000000", {}}, {"5x", {}}, {"", {}}};
    for (const auto& c : ids)
        EXPECT_EQ(StationNoradId(c.text), c.id) << c.text;

    // Callsigns are 1 to 45 characters, with no leading or trailing space and no control
    // characters. An inner space is allowed.
    for (const std::string& call : {std::string("DL1ABC"), std::string("DL1ABC-7 Hof"), std::string(45, 'A')})
        EXPECT_TRUE(IsStationCallsign(call)) << call;
    for (const std::string& call : {std::string(), std::string(" "), std::string(" DL1ABC"), std::string("DL1ABC "),
                                   std::string("DL1\nABC"), std::string("DL1\x01" "ABC"), std::string(46, 'A')})
        EXPECT_FALSE(IsStationCallsign(call)) << call;

    // Times from 2000-01-01T00:00:00.000 (946684800000 ms) through now plus one day are accepted,
    // both ends included.
    const std::int64_t now = 1797157293000;
    const std::int64_t day = 86'400'000;
    EXPECT_TRUE(IsSubmittableTime(now, now));
    EXPECT_TRUE(IsSubmittableTime(946'684'800'000, now)) << "2000-01-01";
    EXPECT_TRUE(IsSubmittableTime(now + day, now));
    EXPECT_FALSE(IsSubmittableTime(0, now)) << "1970-01-01";
    EXPECT_FALSE(IsSubmittableTime(946'684'799'999, now));
    EXPECT_FALSE(IsSubmittableTime(now + day + 1, now));
    EXPECT_FALSE(IsSubmittableTime(253'402'300'799'000, now)) << "9999-12-31";
}

// The result joins the missing option names with ", " in the order callsign, position, norad. A
// position is missing if either coordinate is unset or both are under 0.00001 from zero. Latitude
// 0 alone is the equator and passes.
TEST(SubmissionForm, MissingSettingsAreNamed)
{
    struct Case {
        const char* name;
        SubmissionStation station;
        const char* missing;
    };
    // Each case copies the complete station and changes one setting.
    SubmissionStation complete = Station(49.7, 8.9);
    SubmissionStation noCall = complete;
    noCall.callsign.clear();
    SubmissionStation nowhere = complete;
    nowhere.latitude = 0.0;
    nowhere.longitude = 0.0;
    SubmissionStation halfPlace = complete;
    halfPlace.longitude.reset();
    SubmissionStation equator = complete;
    equator.latitude = 0.0;
    SubmissionStation almostNowhere = complete;
    almostNowhere.latitude = 0.000001;
    almostNowhere.longitude = -0.000009;
    SubmissionStation nearGreenwich = complete;
    nearGreenwich.latitude = 0.000001;
    nearGreenwich.longitude = 0.00001;
    SubmissionStation noId = complete;
    noId.noradId.reset();
    const Case cases[] = {
        {"complete", complete, ""},
        {"on the equator", equator, ""},
        {"no callsign", noCall, "--callsign"},
        {"position 0,0", nowhere, "--latitude and --longitude (not 0,0)"},
        {"within 0.00001 of 0,0", almostNowhere, "--latitude and --longitude (not 0,0)"},
        {"0.00001 from 0,0", nearGreenwich, ""},
        {"latitude only", halfPlace, "--latitude and --longitude (not 0,0)"},
        {"no NORAD ID", noId, "--norad"},
        {"nothing", SubmissionStation{}, "--callsign, --latitude and --longitude (not 0,0), --norad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissingStationSettings(c.station), c.missing) << c.name;
}

}  // namespace
}  // namespace norvane
