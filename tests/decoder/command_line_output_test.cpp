// The texts that the command-line decoder writes for a store: CSV lines and
// JSON Lines.
#include <gtest/gtest.h>

#include <charconv>
#include <nlohmann/json.hpp>

#include "decoder/field_table.h"
#include "output/csv_format.h"
#include "tools/json_lines.h"

namespace norvane {
namespace {

// Builds a store with the field table set up and exactly one default record, so a test can fill
// Records[0] directly and write it out as record 1. Records is resized before RecordCount is set,
// so the count never runs past the vector.
TelemetryState StoreWithOneRecord()
{
    TelemetryState state;
    WindowOps window;
    InitFieldTable(state, window);
    state.Records.resize(1);
    state.RecordCount = 1;
    return state;
}

// std::to_chars with no format or precision writes the shortest text that parses back to the same
// double. For example, 0.1 gives "0.1" and not "0.10000000000000001". 64 chars hold any double
// written this way.
std::string Shortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The text of one number in a JSON line, as written.
std::string NumberAfter(const std::string& line, const std::string& key)
{
    // The marker includes both quotes and the colon, so a key that is only part of another caption
    // cannot match. A missing key gives a readable placeholder, and the comparison then fails
    // showing it.
    const std::string marker = "\"" + key + "\":";
    const auto at = line.find(marker);
    if (at == std::string::npos)
        return "<" + key + " missing>";
    // The number runs to the next comma or closing brace. This assumes compact output with no
    // blank after the colon. If neither is found, npos minus from makes substr take the rest of
    // the line.
    const auto from = at + marker.size();
    return line.substr(from, line.find_first_of(",}", from) - from);
}

// Goes through every 16-bit raw value with the scale raw * 0.025 - 68.5, so raw 0 gives -68.5 and
// raw 2731 gives about -0.225. Values[6] is the field written under the "TX Power refl" caption,
// the seventh in the CSV header below.
TEST(JsonLinesTest, EveryTxPowerValueIsTheShortestTextThatReadsBack)
{
    TelemetryState state = StoreWithOneRecord();
    TelemetryRecord& record = state.Records[0];
    int mismatches = 0;
    for (int raw = 0; raw <= 65535; ++raw) {
        const double value = static_cast<double>(raw) * 0.025 - 68.5;
        record.Values[6] = value;
        const std::string line = RecordJsonLine(state, 1);
        const std::string written = NumberAfter(line, "TX Power refl");
        const double readBack = nlohmann::json::parse(line)["fields"]["TX Power refl"].get<double>();
        // Both the exact text and the parsed value are checked. Text that reads back right but is
        // longer than needed still fails.
        if (written != Shortest(value) || readBack != value) {
            ADD_FAILURE() << "raw " << raw << ": wrote " << written << ", shortest is " << Shortest(value)
                          << ", read back " << readBack;
            // Stops after ten reported mismatches, so a systematic error does not flood the output
            // with 65536 failures.
            if (++mismatches == 10)
                return;
        }
    }
}

TEST(JsonLinesTest, RecordObjectHoldsAllFieldsUnderTheirCaptions)
{
    TelemetryState state = StoreWithOneRecord();
    TelemetryRecord& record = state.Records[0];
    // Field i gets i * 1.5 - 4, so field 0 ("COM identifier") is -4, an integer that must be
    // written without a fraction.
    for (int i = 0; i < kBeaconFields; ++i)
        record.Values[static_cast<std::size_t>(i)] = i * 1.5 - 4;
    record.Values[1] = 4294967295.0;
    record.RxTime = "2017-07-11 12:34:56";
    // The length is given as 16 because the text holds a 0x01 control byte, a 0x80 byte, a quote
    // and a backslash, all of which the JSON writer must escape or re-encode.
    record.LinkPath = std::string("AB\x01\x80\"\\ -> CQ    ", 16);

    const std::string line = RecordJsonLine(state, 1);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line per record";
    EXPECT_EQ(line.find("\x01"), std::string::npos) << "control characters are escaped";

    // ordered_json keeps keys in file order, which the loop below needs to check captions against
    // BeaconFields() one by one.
    const auto json = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(json["record"], 1);
    EXPECT_EQ(json["rx_time"], "2017-07-11 12:34:56");
    EXPECT_EQ(json["link_path"].get<std::string>(), "AB\x01\xC2\x80\"\\ -> CQ    ") << "Latin-1 read, UTF-8 written";
    const auto& fields = json["fields"];
    ASSERT_EQ(fields.size(), static_cast<std::size_t>(kBeaconFields));
    int i = 0;
    for (const auto& [caption, value] : fields.items()) {
        EXPECT_EQ(caption, BeaconFields()[static_cast<std::size_t>(i)].caption) << "field " << i << " in order";
        EXPECT_EQ(value.get<double>(), record.Values[static_cast<std::size_t>(i)]) << caption;
        ++i;
    }
    EXPECT_EQ(NumberAfter(line, "Timestamp"), "4294967295");
    EXPECT_EQ(NumberAfter(line, "COM identifier"), "-4");
}

TEST(CsvLinesTest, HeaderAndRecordLineWithEitherSeparator)
{
    TelemetryState state = StoreWithOneRecord();
    TelemetryRecord& record = state.Records[0];
    // 2731 * 0.025 - 68.5 is a scaled TX power value. CSV prints it with 15 significant digits
    // (-0.224999999999994), unlike the shortest text the JSON lines use.
    const double values[kBeaconFields] = {3,  1499776496, 258, 1,  0,   17,  2731 * 0.025 - 68.5, 0, -68.5, 1569.875,
                                          -100, -121,   -10, 20, 310, 4202, 860, 23, 2, 0, 0, 5, 12, 15};
    for (int i = 0; i < kBeaconFields; ++i)
        record.Values[static_cast<std::size_t>(i)] = values[i];

    // Every caption, the last one included, is followed by ';', and lines end in CR LF.
    EXPECT_EQ(CsvHeaderLine(state),
              "COM identifier;Timestamp;FW Version;Active COM;Digipeater Mode;Reboots;TX Power refl;TX Power forw;"
              "TX CW Pow refl;TX CW Pow forw;RSSI;RSSI Noise;MCU Temp;PA Temp;CW Beacon sent;Packets sent;"
              "corr pkt rcvd;broken pkt rcvd;COM Prot Err;CS Prot Err;TX disable Status;Orbit Time;Timeslot Start;"
              "Timeslot End;\r\n");
    EXPECT_EQ(CsvRecordLine(record, '.'),
              "3;1499776496;258;1;0;17;-0.224999999999994;0;-68.5;1569.875;-100;-121;-10;20;310;4202;860;23;2;0;0;5;"
              "12;15;\r\n");
    // The decimal mark argument changes only the mark inside numbers. The field separator stays
    // ';' either way.
    EXPECT_EQ(CsvRecordLine(record, ','),
              "3;1499776496;258;1;0;17;-0,224999999999994;0;-68,5;1569,875;-100;-121;-10;20;310;4202;860;23;2;0;0;5;"
              "12;15;\r\n");

    std::string file;
    // WriteCsv hands each finished line to the callback: the header first, then one line per
    // record.
    WriteCsv(state, '.', [&](const std::string& line) { file += line; });
    EXPECT_EQ(file, CsvHeaderLine(state) + CsvRecordLine(record, '.'));
    // Records still holds one entry, so this shows WriteCsv goes by RecordCount and not by the
    // vector's size.
    state.RecordCount = 0;
    file.clear();
    WriteCsv(state, '.', [&](const std::string& line) { file += line; });
    EXPECT_EQ(file, CsvHeaderLine(state)) << "an empty store writes the header alone";
}

}  // namespace
}  // namespace norvane
