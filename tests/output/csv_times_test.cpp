// The CSV file with receive times: header, times, link paths, quoting,
// numbers and line ends, written alike for the window and the command line.
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "decoder/field_table.h"
#include "output/csv_times.h"
#include "output/json_lines.h"
#include "sinks/record_release.h"
#include "sinks/text_sink.h"

namespace norvane {
namespace {

// Builds a store with the field table set up and `records` default records; RecordCount is set by
// hand to match the vector's size.
TelemetryState StoreOf(int records)
{
    TelemetryState state;
    WindowOps window;
    InitFieldTable(state, window);
    state.Records.resize(static_cast<std::size_t>(records));
    state.RecordCount = records;
    return state;
}

// The cells of one line written by the writer, split at the commas outside
// quotes, quotes left as written.
std::vector<std::string> Cells(const std::string& line)
{
    // Starts with one empty cell, so a line without commas still gives one cell; the last two
    // characters are dropped as the CR LF the writer ends every line with.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (const char c : line.substr(0, line.size() - 2)) {
        // A doubled quote inside a cell flips the state twice, so "A,B""C" stays one cell with its
        // comma.
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
            cells.emplace_back();
        else
            cells.back() += c;
    }
    return cells;
}

TEST(CsvTimesTest, HeaderQuotesEveryColumnNameAndEndsInCrLf)
{
    // No records are needed: the header comes from the field table alone.
    const TelemetryState state = StoreOf(0);
    EXPECT_EQ(CsvTimesWriter(state).header(),
              "\"record\",\"rx_time\",\"link_path\",\"COM identifier\",\"Timestamp\",\"FW Version\",\"Active COM\","
              "\"Digipeater Mode\",\"Reboots\",\"TX Power refl\",\"TX Power forw\",\"TX CW Pow refl\","
              "\"TX CW Pow forw\",\"RSSI\",\"RSSI Noise\",\"MCU Temp\",\"PA Temp\",\"CW Beacon sent\","
              "\"Packets sent\",\"corr pkt rcvd\",\"broken pkt rcvd\",\"COM Prot Err\",\"CS Prot Err\","
              "\"TX disable Status\",\"Orbit Time\",\"Timeslot Start\",\"Timeslot End\"\r\n");
}

TEST(CsvTimesTest, ReceiveTimesAreIsoUtcWithMillisecondsWhenTheStampHasThem)
{
    // A milliseconds value of -1 means the stamp had none, so no fraction is written, while 0
    // gives .000; the day-first dotted date is reordered, and an empty, ambiguous slash,
    // impossible (February 30) or seconds-less stamp gives an empty cell.
    const struct {
        const char* rxTime;
        int milliseconds;
        const char* iso;
    } cases[] = {
        {"2017-07-11 12:30:07", -1, "2017-07-11T12:30:07Z"},
        {"2017-07-11 12:30:07", 250, "2017-07-11T12:30:07.250Z"},
        {"2017-07-11 12:30:07", 0, "2017-07-11T12:30:07.000Z"},
        {"2017-07-11 12:30:07", 5, "2017-07-11T12:30:07.005Z"},
        {"11.07.2017 12:30:07", -1, "2017-07-11T12:30:07Z"},
        {"1969-12-31 23:59:59", 999, "1969-12-31T23:59:59.999Z"},
        {"", -1, ""},
        {"", 250, ""},
        {"07/11/2017 12:30:07", -1, ""},
        {"2017-02-30 12:30:07", -1, ""},
        {"2017-07-11 12:30", -1, ""},
    };
    for (const auto& c : cases) {
        TelemetryRecord record;
        // The view points into a string literal, which lives for the whole program.
        record.RxTime = std::string_view(c.rxTime);
        record.RxMilliseconds = static_cast<std::int16_t>(c.milliseconds);
        EXPECT_EQ(IsoReceiveTime(record), c.iso) << c.rxTime << " ms " << c.milliseconds;
    }
}

TEST(CsvTimesTest, LinkPathsLoseTheirPaddingAndAreQuotedWithQuotesDoubled)
{
    // Runs of padding around the arrow shrink to single spaces and trailing padding goes; a
    // missing source leaves " -> CQ"; the Latin-1 byte E9 becomes the two UTF-8 bytes C3 A9; the
    // quote is doubled and the comma stays inside the quotes.
    const struct {
        std::string linkPath;
        std::string cell;
    } cases[] = {
        {"DP0ABC -> CQ    ", "\"DP0ABC -> CQ\""},
        {"AB1C   -> DL2XY ", "\"AB1C -> DL2XY\""},
        {"       -> CQ    ", "\" -> CQ\""},
        {"A,B\"C -> CQ    ", "\"A,B\"\"C -> CQ\""},
        {"A -> B -> CQ    ", "\"A -> B -> CQ\""},  // the arrow found by its place, not inside a callsign
        {"F\xE9LIX -> CQ    ", "\"F\xC3\xA9LIX -> CQ\""},
        {"", "\"\""},
    };
    // One record is reused; each case only replaces its link path.
    TelemetryState state = StoreOf(1);
    const CsvTimesWriter writer(state);
    for (const auto& c : cases) {
        // The view points into the case's string, which outlives this iteration.
        state.Records[0].LinkPath = std::string_view(c.linkPath);
        std::string line;
        writer.append(line, state.record(1), 1);
        const std::vector<std::string> cells = Cells(line);
        // Three leading cells, record, rx_time and link_path, then one per beacon field; the count
        // also shows that no comma inside quotes split a cell.
        ASSERT_EQ(cells.size(), 3u + kBeaconFields) << c.linkPath;
        EXPECT_EQ(cells[2], c.cell) << c.linkPath;
    }
}

TEST(CsvTimesTest, NumbersAreTheJsonLinesNumbersWithAPointWhateverTheLocale)
{
    TelemetryState state = StoreOf(1);
    TelemetryRecord& record = state.Records[0];
    // Whole numbers, a long fraction, a large count, 0.1, a computed temperature and 1e-7, the
    // kinds of doubles where number formatting can differ.
    const double values[] = {3, -0.224999999999994, 1499776206, 0.1, -120, 65535, 2731 * 0.025 - 68.5, 1e-7};
    for (std::size_t i = 0; i < std::size(values); ++i)
        record.Values[i] = values[i];
    // A NaN is written as an empty cell, where JSON lines would write null.
    record.Values[kBeaconFields - 1] = std::numeric_limits<double>::quiet_NaN();  // an empty cell, not "null"
    record.RxTime = std::string_view("2017-07-11 12:30:07");
    std::string line;
    // The record number is written as passed, 42 here, not as the record's position in the store.
    CsvTimesWriter(state).append(line, record, 42);

    const std::vector<std::string> cells = Cells(line);
    ASSERT_EQ(cells.size(), 3u + kBeaconFields);
    EXPECT_EQ(cells[0], "42");
    EXPECT_EQ(cells[1], "2017-07-11T12:30:07Z");
    // The expected text for each field is whatever the JSON lines writer gives for it, built from
    // the buffer and the length that putNumber returns.
    const JsonLineWriter json(state);
    // The loop stops before the last field, the NaN, whose empty cell is checked on its own.
    for (int i = 0; i + 1 < kBeaconFields; ++i) {
        char number[32];
        const std::string expected(number, json.putNumber(number, record.Values[static_cast<std::size_t>(i)]));
        EXPECT_EQ(cells[3 + static_cast<std::size_t>(i)], expected) << "field " << i;
        EXPECT_EQ(expected.find(','), std::string::npos);
    }
    EXPECT_EQ(cells[3], "3");
    EXPECT_EQ(cells[4], "-0.224999999999994");
    EXPECT_EQ(cells.back(), "");
}

TEST(CsvTimesTest, TheFileAndTheCommandLinesStreamAreTheSameBytes)
{
    TelemetryState state = StoreOf(3);
    for (int n = 1; n <= 3; ++n) {
        TelemetryRecord& record = state.Records[static_cast<std::size_t>(n - 1)];
        // Record 2 has no receive time; record 3's stamp carries 500 milliseconds.
        record.RxTime = std::string_view(n == 2 ? "" : "2017-07-11 12:30:1" + std::to_string(n));
        record.RxMilliseconds = static_cast<std::int16_t>(n == 3 ? 500 : -1);
        record.LinkPath = std::string_view("DP0ABC -> CQ    ");
        // Beacon field 5 is set to the record number, so each line can be told apart in its sixth
        // beacon column.
        record.Values[5] = n;
    }
    std::string file;
    // The callback gets each line in turn; joined they are the whole file.
    WriteCsvTimes(state, [&](const std::string& line) { file += line; });

    // Every line ends in CR LF and no LF stands alone.
    std::size_t lines = 0;
    for (std::size_t i = 0; i < file.size(); ++i)
        if (file[i] == '\n') {
            ++lines;
            EXPECT_TRUE(i > 0 && file[i - 1] == '\r') << "a bare LF at byte " << i;
        }
    // The header plus three record lines.
    EXPECT_EQ(lines, 4u);
    EXPECT_EQ(file.back(), '\n');
    // Five zero fields, then the 1 set in field 5 for record 1.
    EXPECT_NE(file.find("\r\n1,2017-07-11T12:30:11Z,\"DP0ABC -> CQ\",0,0,0,0,0,1,"), std::string::npos) << file;
    // The missing receive time leaves the rx_time cell empty.
    EXPECT_NE(file.find("\r\n2,,\"DP0ABC -> CQ\","), std::string::npos) << file;
    EXPECT_NE(file.find("\r\n3,2017-07-11T12:30:13.500Z,"), std::string::npos) << file;

    // The command line writes the store in batches and numbers across them.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // An empty store takes one record at a time, as the command line writes in batches; each batch
    // holds only its record 1, yet the lines must be numbered 1, 2, 3.
    TelemetryState batches = StoreOf(0);
    TextSink text(out, TextSink::Format::CsvTimes, ',', batches);
    RecordSinks sinks;
    sinks.add(text);
    RecordRelease release(sinks);
    sinks.loadStarted(batches, LoadKind::Files);
    for (int n = 1; n <= 3; ++n) {
        batches.Records.resize(1);
        batches.Records[0] = state.record(n);
        batches.RecordCount = 1;
        ASSERT_TRUE(release.drain(batches));
    }
    ASSERT_TRUE(release.finishLoad(batches));
    // ftell after writing gives the byte count; rewind and read that many back.
    std::string streamed(static_cast<std::size_t>(std::ftell(out)), '\0');
    std::rewind(out);
    ASSERT_EQ(std::fread(streamed.data(), 1, streamed.size(), out), streamed.size());
    std::fclose(out);
    EXPECT_EQ(streamed, file);
}

}  // namespace
}  // namespace norvane
