// Records as line protocol: tag escaping, field keys, the time rule and the
// same-time offsets, on records that went through the reader.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "../decoder/log_fixtures.h"
#include "decoder/receive_time.h"
#include "output/influx_line.h"
#include "output/json_lines.h"

namespace norvane::testing {
namespace {

TEST(InfluxTag, BytesTheLineProtocolCannotCarryAreEscapedOrReplaced)
{
    struct Case {
        const char* name;
        std::string latin1;
        std::string expected;
    };
    // Spaces, commas and equals signs get a backslash; quotes stay; Latin-1 becomes UTF-8; tab,
    // newline, DEL, 0x85 and NUL become '?', and a trailing backslash also becomes '?', since it
    // would escape what follows; a backslash before a comma is kept and the comma still gets its
    // own escape, giving two backslashes.
    const std::vector<Case> cases{
        {"plain callsign", "NV0SAT", "NV0SAT"},
        {"blank", "DL1 ABC", "DL1\\ ABC"},
        {"comma and equals sign", "a,b=c", "a\\,b\\=c"},
        {"quotes stay", "\"x'", "\"x'"},
        {"Latin-1 letters become UTF-8", "M\xFCller \xE9t\xE9", "M\xC3\xBCller\\ \xC3\xA9t\xC3\xA9"},
        {"control bytes", std::string("a\tb\nc\x7F" "d\x85" "e\x00", 10), "a?b?c?d?e?"},
        {"trailing backslash", "obs\\", "obs?"},
        {"only the last of two trailing backslashes", "obs\\\\", "obs\\?"},
        {"backslash inside", "a\\b", "a\\b"},
        {"backslash before a comma", "a\\,b", "a\\\\,b"},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendInfluxTag(out, c.latin1);
        EXPECT_EQ(out, c.expected) << c.name;
    }
}

TEST(InfluxFieldKeys, CaptionsInLowerCaseWithOneUnderscorePerRunOfOtherCharacters)
{
    // Each caption is lowercased and every run of other characters becomes one underscore,
    // including a run at the end, as "a -- b)" gives a_b_.
    EXPECT_EQ(InfluxFieldKey("TX Power refl"), "tx_power_refl");
    EXPECT_EQ(InfluxFieldKey("corr pkt rcvd"), "corr_pkt_rcvd");
    EXPECT_EQ(InfluxFieldKey("COM identifier"), "com_identifier");
    EXPECT_EQ(InfluxFieldKey("a -- b)"), "a_b_");
    // The keys of all beacon captions go into a set, so a clash between two of them would make it
    // smaller than the field list.
    std::set<std::string> keys;
    for (const FieldInfo& field : BeaconFields())
        keys.insert(InfluxFieldKey(field.caption));
    EXPECT_EQ(keys.size(), BeaconFields().size()) << "two fields would share a key";
}

TEST(ReceiveTime, StampShapesThatGiveATime)
{
    constexpr std::int64_t kStamp = 1499776496;  // 2017-07-11 12:34:56 UTC
    struct Case {
        const char* text;
        std::optional<std::int64_t> seconds;
    };
    // Dash, slash or dot separate the date and space, T or underscore the time, and a day-first
    // dotted date is also read; the leap day of 2016 is valid and one second before 1970 gives -1;
    // ambiguous or day-first dashed dates, a non-leap February 29, hour 24, second 60, a one-digit
    // second, trailing characters and empty text give nothing.
    const std::vector<Case> cases{
        {"2017-07-11 12:34:56", kStamp},
        {"2017/07/11T12:34:56", kStamp},
        {"2017.07.11 12:34:56", kStamp},
        {"2017-07-11_12:34:56", kStamp},
        {"11.07.2017 12:34:56", kStamp},
        {"2016-02-29 00:00:00", 1456704000},
        {"1969-12-31 23:59:59", -1},
        {"07/11/2017 12:34:56", std::nullopt},  // month or day first? no way to tell
        {"11-07-2017 12:34:56", std::nullopt},
        {"2017-02-29 00:00:00", std::nullopt},
        {"2017-07-11 24:00:00", std::nullopt},
        {"2017-07-11 12:34:60", std::nullopt},
        {"2017-07-11 12:34:5", std::nullopt},
        {"20170711 12:34:56xx", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReceiveTimeSeconds(c.text), c.seconds) << c.text;

    // Exactly three digits after a point following the seconds give the milliseconds, with text
    // after them allowed; one digit or no fraction gives -1.
    EXPECT_EQ(StampMilliseconds("2017-07-11 12:34:56.789"), 789);
    EXPECT_EQ(StampMilliseconds("2017-07-11 12:34:56.007 UTC"), 7);
    EXPECT_EQ(StampMilliseconds("2017-07-11 12:34:56"), -1);
    EXPECT_EQ(StampMilliseconds("2017-07-11 12:34:56.7"), -1);
    EXPECT_EQ(StampMilliseconds("2017-07-11 12:34:56 UTC"), -1);
}

// A 0x09 stamp frame: big-endian milliseconds since 1970.
Bytes BinaryStamp(std::uint64_t milliseconds)
{
    // The type byte 0x09, then the eight bytes from the highest down, big-endian.
    Bytes frame{0x09};
    for (int shift = 56; shift >= 0; shift -= 8)
        frame.push_back(static_cast<std::uint8_t>(milliseconds >> shift));
    return frame;
}

// A beacon frame with the given source callsign and Timestamp field.
Bytes BeaconFrom(const std::string& source, std::uint32_t timestamp)
{
    samples::BeaconContent content;
    content.source = source;
    content.timestamp = timestamp;
    return samples::BeaconFrame(content);
}

struct Point {
    std::string series;  // measurement and tags
    std::string fields;
    std::string time;
};

// Each line is cut at its first and last space into series, fields and time; this relies on the
// series escaping its spaces and the fields holding none.
std::vector<Point> Points(const std::string& text)
{
    std::vector<Point> points;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find(' ');
        const std::size_t last = line.rfind(' ');
        points.push_back({line.substr(0, first), line.substr(first + 1, last - first - 1), line.substr(last + 1)});
    }
    return points;
}

class InfluxLines : public LogFileTest<WindowOps> {
protected:
    // Writes every record of the store in order, passing the state's SourceName along.
    std::string Write(InfluxLineWriter& writer)
    {
        std::string text;
        for (std::int32_t n = 1; n <= state.RecordCount; ++n)
            writer.append(text, state, n, state.SourceName);
        return text;
    }
    // Loading into the same state adds to the records already there, which the counting test below
    // relies on.
    void Load(const std::string& name, const Bytes& log)
    {
        ASSERT_TRUE(ReadLogFile(state, dir.write(name, log), window)) << name;
    }
};

TEST_F(InfluxLines, TimesAreReceiveTimesApartBySameTimeOffsets)
{
    // Two beacons share one stamp's second; a binary stamp adds milliseconds; a day-first stamp
    // names the same second again; an unreadable slash stamp leaves two beacons with no receive
    // time; the last beacon repeats the second under the source " AB".
    Load("pass.kss", Kiss({
                         samples::StampFrame("2017-07-11 12:34:56"), Beacon(1), Beacon(2),
                         BinaryStamp(1499776496789), Beacon(3),
                         samples::StampFrame("11.07.2017 12:34:56"), Beacon(4),
                         samples::StampFrame("07/11/2017 12:34:56"), Beacon(5), Beacon(5),
                         samples::StampFrame("2017-07-11 12:34:56"), BeaconFrom(" AB", 6),
                     }));
    InfluxLineWriter writer(state);
    const std::string text = Write(writer);
    const std::vector<Point> points = Points(text);
    ASSERT_EQ(points.size(), 7u) << text;

    // Records that fall on the same time and series get 1, 2 ... nanoseconds added; the beacons
    // without a receive time use their Timestamp, 5 seconds, as nanoseconds.
    const std::vector<std::string> times{
        "1499776496000000000", "1499776496000000001",  // one second, two records
        "1499776496789000000",                          // the binary stamp's milliseconds
        "1499776496000000002",                          // the same second in another shape
        "5000000000",          "5000000001",            // no receive time: the beacon's Timestamp
        "1499776496000000000",                          // other tags count apart
    };
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_EQ(points[i].time, times[i]) << "record " << i + 1;
        // The leading space of " AB" is gone from the source tag.
        EXPECT_EQ(points[i].series, i < 6 ? "norvane_com,heard_by=pass.kss,source=NV0SAT"
                                           : "norvane_com,heard_by=pass.kss,source=AB")
            << "record " << i + 1;
    }
    // Lines end in a bare LF, unlike the CSV's CR LF.
    EXPECT_EQ(text.find('\r'), std::string::npos);

    // After startInput the same-time offsets start over, so writing the same records again gives
    // identical text.
    writer.startInput();
    EXPECT_EQ(Write(writer), text) << "the same input gives the same points";
}

TEST_F(InfluxLines, FieldsAreFloatsWithTheJsonNumbers)
{
    Load("pass.kss", samples::SamplePass(20, 3, 5));
    InfluxLineWriter writer(state);
    const std::vector<Point> points = Points(Write(writer));
    ASSERT_EQ(points.size(), static_cast<std::size_t>(state.RecordCount));
    for (std::int32_t n = 1; n <= state.RecordCount; ++n) {
        // The expected fields are each caption's key with the number as the JSON line dumps it, in
        // field order, joined by commas.
        const nlohmann::json json = nlohmann::json::parse(RecordJsonLine(state, n));
        std::string expected;
        for (const FieldInfo& field : BeaconFields())
            expected += (expected.empty() ? "" : ",") + InfluxFieldKey(field.caption) + "=" +
                        json["fields"][field.caption].dump();
        EXPECT_EQ(points[static_cast<std::size_t>(n - 1)].fields, expected) << "record " << n;
    }
    // A digit followed by i at the end of a field would be an integer in line protocol; every
    // field must be a float.
    for (const Point& point : points)
        EXPECT_FALSE(std::regex_search(point.fields, std::regex("[0-9]i(,|$)"))) << "an integer field: " << point.fields;
}

TEST_F(InfluxLines, ValuesThatAreNotFiniteAndEmptyTagsAreLeftOut)
{
    Load("pass.kss", Kiss({Beacon(1), BeaconFrom("", 2)}));
    // Field 10 is RSSI and field 0 the COM identifier; both are dropped, so the fields start with
    // the timestamp while rssi_noise remains.
    state.Records[0].Values[10] = std::numeric_limits<double>::quiet_NaN();
    state.Records[0].Values[0] = std::numeric_limits<double>::infinity();
    // An empty SourceName drops the heard_by tag, and the second beacon's empty source drops the
    // source tag, leaving the measurement alone.
    state.SourceName.clear();
    InfluxLineWriter writer(state);
    const std::vector<Point> points = Points(Write(writer));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].series, "norvane_com,source=NV0SAT");
    EXPECT_EQ(points[0].fields.rfind("timestamp=1,", 0), 0u) << points[0].fields;
    EXPECT_EQ(points[0].fields.find("rssi="), std::string::npos) << points[0].fields;
    EXPECT_NE(points[0].fields.find("rssi_noise="), std::string::npos) << points[0].fields;
    EXPECT_EQ(points[1].series, "norvane_com");
}

TEST_F(InfluxLines, CountingEachBeaconOnceNamesTheFirstStationAndHowManyHeardIt)
{
    // Beacon 1 is heard in all three files and gives one point tagged with the first file and a
    // count of 3; beacon 2 only in b.kss gives a count of 1.
    state.CountEachBeaconOnce = true;
    Load("a.kss", Kiss({Beacon(1)}));
    Load("b.kss", Kiss({Beacon(1), Beacon(2)}));
    Load("c.kss", Kiss({Beacon(1)}));
    InfluxLineWriter writer(state);
    const std::vector<Point> points = Points(Write(writer));
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[0].series, "norvane_com,heard_by=a.kss,source=NV0SAT");
    EXPECT_NE(points[0].fields.find(",heard_by_count=3"), std::string::npos) << points[0].fields;
    EXPECT_EQ(points[1].series, "norvane_com,heard_by=b.kss,source=NV0SAT");
    EXPECT_NE(points[1].fields.find(",heard_by_count=1"), std::string::npos) << points[1].fields;
}

}  // namespace
}  // namespace norvane::testing
