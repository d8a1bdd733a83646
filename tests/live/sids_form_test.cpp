// The form of a submission: every field as the satellite database reads it,
// checked against the test server's own reading of a body.
#include <gtest/gtest.h>

#include "live/sids_form.h"
#include "tests/live/sids_test_server.h"

namespace norvane {
namespace {

// Every setting is filled in; the callsign's space and dash are there so the form encoding of both
// is exercised, and the tests below copy this station and clear one setting at a time.
SidsStation Station(double latitude, double longitude)
{
    SidsStation station;
    station.callsign = "DL0ABC-7 Hof";
    station.latitude = latitude;
    station.longitude = longitude;
    station.noradId = 99999;
    return station;
}

TEST(SidsForm, TimesHaveThreeMillisecondDigitsAndZ)
{
    // Each case pairs a millisecond count with the exact text; the 005 and 999 cases show the
    // milliseconds are zero-padded to three digits and never trimmed.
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
        EXPECT_EQ(SidsTimestamp(c.ms), c.text) << c.ms;
}

TEST(SidsForm, PositionsHaveFiveDecimalsAndAHemisphereLetter)
{
    // The sign becomes the hemisphere letter and the magnitude is rounded to five decimals:
    // -8.955646 gives 8.95565, and -179.999999 rounds up to 180.00000 rather than keeping its
    // nines.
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
        EXPECT_EQ(SidsLongitude(c.degrees), c.longitude) << c.degrees;
        EXPECT_EQ(SidsLatitude(c.degrees), c.latitude) << c.degrees;
    }
}

// The body passes the server's checks, and every field reads back as given:
// the callsign's space and dash survive the form encoding.
TEST(SidsForm, BodyIsTakenByTheServerWithEveryField)
{
    // The frame as uppercase hex; it must come back unchanged both from the server's own parse and
    // from SidsFrameOf.
    const std::string hex = "82A0A4A69E9C60A0A682A840406082A492A6A6406103F0";
    const std::string body = SidsFormBody(Station(-33.5, -70.25), hex, 1797157293560, "0.2");
    testing::SidsFields fields;
    // Problem returns an empty string when the server would take the body and fills `fields` with
    // what it decoded; the body is printed when it fails.
    EXPECT_EQ(testing::SidsTestServer::Problem("application/x-www-form-urlencoded", body, fields), "") << body;
    // Station(-33.5, -70.25) comes back as 33.50000S and 70.25000W: negative degrees become the S
    // and W letters with five decimals.
    const testing::SidsFields expected{
        {"noradID", "99999"},     {"source", "DL0ABC-7 Hof"}, {"timestamp", "2026-12-13T10:21:33.560Z"},
        {"frame", hex},           {"locator", "longLat"},     {"longitude", "70.25000W"},
        {"latitude", "33.50000S"}, {"version", "0.2"},
    };
    EXPECT_EQ(fields, expected);
    EXPECT_EQ(SidsFrameOf(body), hex);
}

TEST(SidsForm, MissingSettingsAreNamed)
{
    struct Case {
        const char* name;
        SidsStation station;
        const char* missing;
    };
    SidsStation complete = Station(49.7, 8.9);
    SidsStation noCall = complete;
    noCall.callsign.clear();
    SidsStation nowhere = complete;
    // Both coordinates at zero count as no position at all, so they are named as missing.
    nowhere.latitude = 0.0;
    nowhere.longitude = 0.0;
    SidsStation halfPlace = complete;
    // A station with only one coordinate gets the same message as 0,0.
    halfPlace.longitude.reset();
    SidsStation equator = complete;
    // A zero latitude alone is a real place on the equator and passes.
    equator.latitude = 0.0;
    SidsStation noId = complete;
    noId.noradId.reset();
    const Case cases[] = {
        {"complete", complete, ""},
        {"on the equator", equator, ""},
        {"no callsign", noCall, "--callsign"},
        {"position 0,0", nowhere, "--latitude and --longitude (not 0,0)"},
        {"latitude only", halfPlace, "--latitude and --longitude (not 0,0)"},
        {"no NORAD ID", noId, "--norad"},
        {"nothing", SidsStation{}, "--callsign, --latitude and --longitude (not 0,0), --norad"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MissingSidsSettings(c.station), c.missing) << c.name;
}

}  // namespace
}  // namespace norvane
