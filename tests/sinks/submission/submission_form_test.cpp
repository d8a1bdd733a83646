// The form of a submission: every field as the satellite database reads it,
// checked against the test server's own reading of a body.
#include <gtest/gtest.h>

#include "sinks/submission/submission_form.h"
#include "tests/sinks/submission/submission_test_server.h"

namespace norvane {
namespace {

SubmissionStation Station(double latitude, double longitude)
{
    SubmissionStation station;
    station.callsign = "DL0ABC-7 Hof";
    station.latitude = latitude;
    station.longitude = longitude;
    station.noradId = 99999;
    return station;
}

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
    const std::string body = SubmissionFormBody(Station(-33.5, -70.25), hex, 1797157293560, "0.2");
    testing::SubmissionFields fields;
    EXPECT_EQ(testing::SubmissionTestServer::Problem("application/x-www-form-urlencoded", body, fields), "") << body;
    const testing::SubmissionFields expected{
        {"noradID", "99999"},     {"source", "DL0ABC-7 Hof"}, {"timestamp", "2026-12-13T10:21:33.560Z"},
        {"frame", hex},           {"locator", "longLat"},     {"longitude", "70.25000W"},
        {"latitude", "33.50000S"}, {"version", "0.2"},
    };
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(SubmissionFrameOf(body), hex);
}

// What the queue holds is posted only when it is a body as made here: a line
// damaged on disk is told apart, whatever part of it changed.
TEST(SubmissionForm, OnlyABodyAsMadeHereIsOneWhateverPartChanged)
{
    const std::string body =
        SubmissionFormBody(Station(-49.73145, 179.5), "82A0A4A69E9C60A0A6" + std::string(82, 'F'), 1797157293560, "0.2");
    EXPECT_TRUE(IsSubmissionFormBody(body)) << body;
    EXPECT_TRUE(IsSubmissionFormBody(SubmissionFormBody(Station(0.5, -0.25), "00", 0, "1.0~rc+1")));
    const auto changed = [&](const std::string& from, const std::string& to) {
        std::string text = body;
        const std::size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    for (const std::string& damaged :
         {body.substr(0, body.size() - 1) + "&", body.substr(0, 40), body.substr(40), body + "&more=1",
          changed("noradID=", "noradId="), changed("source=DL0ABC-7+Hof&", "source=&"),
          changed("source=DL0ABC", "source=DL0\x01" "BC"), changed("T10%3A21", "T10:21"), changed("560Z", "56Z"),
          changed("&frame=82A0", "&frame=82a0"), changed("&frame=82A0", "&frame=2A0"), changed("longLat", "qth"),
          changed("179.50000E", "179.5E"), changed("49.73145S", "49.73145E"), changed("&version=0.2", "&version="),
          changed("&locator=longLat&longitude=179.50000E", "&longitude=179.50000E&locator=longLat")})
        EXPECT_FALSE(IsSubmissionFormBody(damaged)) << damaged;
}

TEST(SubmissionForm, MissingSettingsAreNamed)
{
    struct Case {
        const char* name;
        SubmissionStation station;
        const char* missing;
    };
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
    SubmissionStation noId = complete;
    noId.noradId.reset();
    const Case cases[] = {
        {"complete", complete, ""},
        {"on the equator", equator, ""},
        {"no callsign", noCall, "--callsign"},
        {"position 0,0", nowhere, "--latitude and --longitude (not 0,0)"},
        {"latitude only", halfPlace, "--latitude and --longitude (not 0,0)"},
        {"no NORAD ID", noId, "--norad"},
        {"nothing", SubmissionStation{}, "--callsign, --latitude and --longitude (not 0,0), --norad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissingStationSettings(c.station), c.missing) << c.name;
}

}  // namespace
}  // namespace norvane
