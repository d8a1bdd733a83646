/*
 * Tests the TLM text report layer by layer. PadRight pads to a width counted in characters,
 * TlmTitleLine and TlmFieldLine lay out single lines, and TlmReport joins them into a title, a
 * rule of equals signs, the receive times of the records between two empty lines, and twelve lines
 * of field pairs. The Lines helper splits a report at CR LF so that each line can be compared with
 * the output of the layout functions, and it marks a last line that has no ending.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "output/tlm_format.h"

namespace norvane {
namespace {

TEST(PadRight, PadsToTheWidthAndNeverShortens)
{
    struct Case {
        std::string text;
        int width;
        std::string expected;
    };
    // A width of zero or less, or a text that is already long enough, comes back unchanged;
    // padding only adds trailing blanks.
    const Case cases[] = {
        {"RSSI", 10, "RSSI      "},   {"", 8, "        "},       {"exactly 10", 10, "exactly 10"},
        {"twelve chars", 10, "twelve chars"}, {"x", 0, "x"}, {"x", -3, "x"},
        // Characters, not bytes: UTF-8 of two and three bytes a character.
        {"\xC2\xB0" "C", 4, "\xC2\xB0" "C  "},
        {"\xEC\x98\xA4\xED\x9B\x84 1:02", 8, "\xEC\x98\xA4\xED\x9B\x84 1:02 "},
        {"\xDB\xB1\xDB\xB3", 3, "\xDB\xB1\xDB\xB3 "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PadRight(c.text, c.width), c.expected) << '"' << c.text << "\" to " << c.width;
}

TEST(TlmTitleLine, Has56CharactersAndCreditsTheAuthor)
{
    EXPECT_EQ(TlmTitleLine().size(), 56u);
    EXPECT_NE(TlmTitleLine().find("Norvane"), std::string::npos);
    EXPECT_NE(TlmTitleLine().find("Tamrel"), std::string::npos);
}

TEST(TlmFieldLine, LaysOutSevenColumns)
{
    // Left columns are 20, 10 and 10 wide, followed by " |  ", then 20, 10 and 8 on the right: 40
    // + 4 + 38 = 82.
    const std::string line = TlmFieldLine({"TX Power refl", "13,775", "dBm"}, {"TX Power forw", "26,775", "dBm"});
    EXPECT_EQ(line, "TX Power refl       13,775    dBm        |  TX Power forw       26,775    dBm     ");
    EXPECT_EQ(line.size(), 82u);
}

TEST(TlmFieldLine, EmptyTextsBecomeBlanksAndLongTextsPushTheRestRight)
{
    EXPECT_EQ(TlmFieldLine({"Timestamp", "", ""}, {"", "", ""}),
              "Timestamp" + std::string(11 + 10 + 10, ' ') + " |  " + std::string(20 + 10 + 8, ' '));
    // A 12-character value overruns its 10 columns by two and pushes the rest right: the line
    // grows to 84 and the unit starts at column 32 with no blank before it.
    const std::string pushed = TlmFieldLine({"Timestamp", "11.07.2017 1", "s"}, {"Reboots", "17", ""});
    EXPECT_EQ(pushed.size(), 84u);
    EXPECT_EQ(pushed.substr(31, 3), "1s ") << "the unit follows a 12-character value directly";
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A text that does not end in CR LF yields a last entry tagged as having no line end, so the
    // mismatch shows in the failure message.
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start) + "<no line end>");
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

ShownFields NumberedFields()
{
    ShownFields shown;
    // Field i is named "field i" with value 10·i and unit "u", except field 1, which has no unit.
    for (int i = 0; i < kBeaconFields; ++i)
        shown[static_cast<std::size_t>(i)] = {"field " + std::to_string(i), std::to_string(i * 10), i == 1 ? "" : "u"};
    return shown;
}

TEST(TlmReport, WithoutRecordsHoldsTitleRuleTwoEmptyLinesAndEveryFieldPair)
{
    TelemetryState state;
    const std::vector<std::string> lines = Lines(TlmReport(state, NumberedFields()));
    // Title, rule and two empty lines, then twelve pair lines for 24 fields.
    ASSERT_EQ(lines.size(), 4u + 12u);
    EXPECT_EQ(lines[0], TlmTitleLine());
    EXPECT_EQ(lines[1], std::string(56, '='));
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "");
    for (int pair = 0; pair < 12; ++pair) {
        const auto& shown = NumberedFields();
        EXPECT_EQ(lines[4 + pair], TlmFieldLine(shown[2 * pair], shown[2 * pair + 1])) << "pair " << pair;
    }
    EXPECT_EQ(lines[4].substr(0, 7), "field 0");
    // The right half starts at column 44, after the 40 left columns and " |  ".
    EXPECT_EQ(lines.back().substr(44, 8), "field 23") << "the last pair reaches field 23";
}

TEST(TlmReport, ListsEveryRecordsReceiveTimeInStoreOrder)
{
    TelemetryState state;
    for (const char* time : {"11.07.2017 12:30:10", "11.07.2017 12:30:20", "11.07.2017 12:30:30", "left over"}) {
        TelemetryRecord record;
        record.RxTime = time;
        state.Records.push_back(record);
    }
    state.RecordCount = 3;  // the fourth entry is left over from an earlier load
    const std::vector<std::string> lines = Lines(TlmReport(state, NumberedFields()));
    // Three record lines and not four: only the first RecordCount entries are listed, each
    // followed by " | " and its AuxText, which is empty here.
    ASSERT_EQ(lines.size(), 4u + 3u + 12u);
    EXPECT_EQ(lines[3], "11.07.2017 12:30:10 | ");
    EXPECT_EQ(lines[4], "11.07.2017 12:30:20 | ");
    EXPECT_EQ(lines[5], "11.07.2017 12:30:30 | ");
    EXPECT_EQ(lines[6], "");
}

TEST(TlmReport, EndsEveryLineInCrLfAndIsUtf8)
{
    TelemetryState state;
    TelemetryRecord record;
    record.RxTime = "2017-07-11 12:30:10";
    record.AuxText = "Stra\xDF" "e";  // the store's texts are Latin-1
    state.Records.push_back(record);
    state.RecordCount = 1;
    ShownFields shown = NumberedFields();
    shown[12].unit = "\xC2\xB0" "C";  // degree sign, as the window hands it in
    const std::string report = TlmReport(state, shown);
    ASSERT_GE(report.size(), 2u);
    EXPECT_EQ(report.substr(report.size() - 2), "\r\n");
    std::size_t bareLineFeeds = 0;
    // A line feed that is not preceded by a carriage return counts as a bare one.
    for (std::size_t i = 0; i < report.size(); ++i)
        if (report[i] == '\n' && (i == 0 || report[i - 1] != '\r'))
            ++bareLineFeeds;
    EXPECT_EQ(bareLineFeeds, 0u);
    // Field 12's value "120" is padded to 10 columns, then its two-character unit fills 10 columns
    // as 2 characters plus 8 blanks, although the degree sign takes two bytes.
    const std::string expected = "120" + std::string(7, ' ') + "\xC2\xB0" "C" + std::string(8, ' ') + " |  ";
    EXPECT_NE(report.find(expected), std::string::npos) << "the degree sign counts as one column";
    EXPECT_NE(report.find("2017-07-11 12:30:10 | Stra\xC3\x9F" "e\r\n"), std::string::npos)
        << "a Latin-1 byte of the store becomes its UTF-8 character";
}

TEST(TlmReport, AsciiTextsGiveTheSameBytesAsEver)
{
    TelemetryState state;
    TelemetryRecord record;
    record.RxTime = "2017-07-11 12:30:10";
    record.AuxText = "plain";
    state.Records.push_back(record);
    state.RecordCount = 1;
    const std::string report = TlmReport(state, NumberedFields());
    // With ASCII input no byte at or above 0x80 appears, so the UTF-8 handling changes nothing for
    // such reports.
    for (const char c : report)
        EXPECT_LT(static_cast<unsigned char>(c), 0x80);
    EXPECT_NE(report.find("\r\n2017-07-11 12:30:10 | plain\r\n"), std::string::npos);
}

}  // namespace
}  // namespace norvane
