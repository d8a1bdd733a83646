// The texts that the command-line decoder writes for a store: CSV lines and
// JSON Lines.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "decoder/field_table.h"
#include "output/csv_format.h"
#include "output/json_lines.h"

namespace norvane {
namespace {

// Fills the field table through InitFieldTable and holds one default record, with RecordCount set
// to match it.
TelemetryState StoreWithOneRecord()
{
    TelemetryState state;
    WindowOps window;
    InitFieldTable(state, window);
    state.Records.resize(1);
    state.RecordCount = 1;
    return state;
}

// Shortest round-trip text of value as std::to_chars gives it with no format: 0.1 gives 0.1, not a
// long expansion of its binary value.
std::string Shortest(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The text of one number in a JSON line, as written.
std::string NumberAfter(const std::string& line, const std::string& key)
{
    // Takes the text after the colon up to the next comma or closing brace, which is the number
    // exactly as written; a missing key returns a marker that no number can equal.
    const std::string marker = "\"" + key + "\":";
    const auto at = line.find(marker);
    if (at == std::string::npos)
        return "<" + key + " missing>";
    const auto from = at + marker.size();
    return line.substr(from, line.find_first_of(",}", from) - from);
}

TEST(JsonLinesTest, EveryTxPowerValueIsTheShortestTextThatReadsBack)
{
    TelemetryState state = StoreWithOneRecord();
    TelemetryRecord& record = state.Records[0];
    int mismatches = 0;
    for (int raw = 0; raw <= 65535; ++raw) {
        // Runs every 16-bit raw value through the scale 0.025 and the offset -68.5; raw 0, for
        // example, gives -68.5.
        const double value = static_cast<double>(raw) * 0.025 - 68.5;
        // Index 6 is the field captioned TX Power refl in the field table, the key read below.
        record.Values[6] = value;
        const std::string line = RecordJsonLine(state, 1);
        const std::string written = NumberAfter(line, "TX Power refl");
        // Parsing with the JSON library checks that the text reads back to the same double, and
        // not only that it is short.
        const double readBack = nlohmann::json::parse(line)["fields"]["TX Power refl"].get<double>();
        if (written != Shortest(value) || readBack != value) {
            ADD_FAILURE() << "raw " << raw << ": wrote " << written << ", shortest is " << Shortest(value)
                          << ", read back " << readBack;
            // Stops after ten bad values, so that one systematic fault does not report up to 65536
            // failures.
            if (++mismatches == 10)
                return;
        }
    }
}

TEST(JsonLinesTest, RecordObjectHoldsAllFieldsUnderTheirCaptions)
{
    TelemetryState state = StoreWithOneRecord();
    TelemetryRecord& record = state.Records[0];
    for (int i = 0; i < kBeaconFields; ++i)
        record.Values[static_cast<std::size_t>(i)] = i * 1.5 - 4;
    // The largest 32-bit unsigned value must be written as the integer 4294967295, with no
    // exponent or fraction.
    record.Values[1] = 4294967295.0;
    record.RxTime = "2017-07-11 12:34:56";
    // Sixteen bytes holding a control byte, a byte above 0x7F, a quote, a backslash and trailing
    // blanks, all part of the path.
    record.LinkPath = std::string("AB\x01\x80\"\\ -> CQ    ", 16);

    const std::string line = RecordJsonLine(state, 1);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back(), '\n');
    EXPECT_EQ(line.find('\n'), line.size() - 1) << "one line per record";
    // Byte 0x01 may appear only as a JSON escape, never as itself.
    EXPECT_EQ(line.find("\x01"), std::string::npos) << "control characters are escaped";

    // ordered_json keeps keys in the order written, which the loop below needs in order to check
    // the field order.
    const auto json = nlohmann::ordered_json::parse(line);
    EXPECT_EQ(json["record"], 1);
    EXPECT_EQ(json["rx_time"], "2017-07-11 12:34:56");
    // Byte 0x80 read as Latin-1 is U+0080, which UTF-8 writes as C2 80; after parsing, the quote
    // and backslash come back unescaped.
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
    // Values[0] is 0 * 1.5 - 4 = -4, written as an integer.
    EXPECT_EQ(NumberAfter(line, "COM identifier"), "-4");
}

// The line as nlohmann::json builds it from a document, which the writer
// must match byte for byte.
std::string DocumentLine(const TelemetryState& state, const TelemetryRecord& record, std::int64_t number)
{
    // Converts Latin-1 to UTF-8: a byte below 0x80 stays as it is, and any other byte b becomes
    // 0xC0|(b>>6), 0x80|(b&0x3F); 0xDF, for example, gives C3 9F.
    const auto utf8 = [](std::string_view bytes) {
        std::string out;
        for (unsigned char c : bytes) {
            if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return out;
    };
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (int i = 0; i < kBeaconFields; ++i) {
        const double v = record.Values[static_cast<std::size_t>(i)];
        const std::string key = state.FieldTable[static_cast<std::size_t>(i)].caption;
        // A whole value with magnitude below 9e15, other than negative zero, is stored as an
        // integer so it is written without a fraction; so 8.9e15 becomes an integer, while 9.1e15
        // and -0.0 stay doubles and -0.0 keeps its sign.
        if (std::trunc(v) == v && std::fabs(v) < 9.0e15 && !(v == 0 && std::signbit(v)))
            fields[key] = static_cast<std::int64_t>(v);
        else
            fields[key] = v;
    }
    nlohmann::ordered_json line;
    line["record"] = number;
    line["rx_time"] = utf8(record.RxTime);
    line["link_path"] = utf8(record.LinkPath);
    line["fields"] = std::move(fields);
    // dump with no indent gives the compact single-line form, and the newline ends the line.
    return line.dump() + "\n";
}

TEST(JsonLinesTest, LinesAreByteForByteWhatTheJsonLibraryWrites)
{
    TelemetryState state = StoreWithOneRecord();
    TelemetryRecord& record = state.Records[0];
    // Covers both zeros, values on either side of the 9e15 integer cutoff, the smallest subnormal,
    // NaN and both infinities; whatever the library writes for these becomes the expected text.
    const double specials[] = {0.0, -0.0, 1.0, -1.0, 0.1, -68.475, 1e-7, 123456789.125, 8.9e15, 9.1e15, 1e300,
                               -1e-300, 5e-324, std::numeric_limits<double>::quiet_NaN(),
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    const JsonLineWriter writer(state);
    int failures = 0;
    for (int byte = 0; byte < 256 && failures < 10; ++byte) {
        for (int i = 0; i < kBeaconFields; ++i)
            record.Values[static_cast<std::size_t>(i)] =
                specials[static_cast<std::size_t>(byte + i) % std::size(specials)] * (byte % 3 == 0 ? 1 : 0.37);
        // Each byte value from 0 to 255 fills the link path, and a receive time of length byte %
        // 20 is cut from it, so every Latin-1 byte and an empty time are both covered.
        std::string text(kLinkPathLength, static_cast<char>(byte));
        record.LinkPath = text;
        record.RxTime = text.substr(0, byte % 20);
        std::string line;
        // Record numbers above 2^31 check that the record number is written in full as a 64-bit
        // integer.
        writer.append(line, record, 4000000000LL + byte);
        const std::string expected = DocumentLine(state, record, 4000000000LL + byte);
        if (line != expected) {
            ADD_FAILURE() << "byte " << byte << ":\n  wrote    " << line << "  expected " << expected;
            ++failures;
        }
    }
}

TEST(CsvLinesTest, HeaderAndRecordLineWithEitherSeparator)
{
    TelemetryState state = StoreWithOneRecord();
    TelemetryRecord& record = state.Records[0];
    // Index 6 holds raw 2731 scaled, which the CSV writes as -0.224999999999994.
    const double values[kBeaconFields] = {3,  1499776496, 258, 1,  0,   17,  2731 * 0.025 - 68.5, 0, -68.5, 1569.875,
                                          -100, -121,   -10, 20, 310, 4202, 860, 23, 2, 0, 0, 5, 12, 15};
    for (int i = 0; i < kBeaconFields; ++i)
        record.Values[static_cast<std::size_t>(i)] = values[i];

    EXPECT_EQ(CsvHeaderLine(state),
              "COM identifier;Timestamp;FW Version;Active COM;Digipeater Mode;Reboots;TX Power refl;TX Power forw;"
              "TX CW Pow refl;TX CW Pow forw;RSSI;RSSI Noise;MCU Temp;PA Temp;CW Beacon sent;Packets sent;"
              "corr pkt rcvd;broken pkt rcvd;COM Prot Err;CS Prot Err;TX disable Status;Orbit Time;Timeslot Start;"
              "Timeslot End;\r\n");
    // Every field, the last one included, is followed by a semicolon and each line ends in CR LF;
    // the separator argument changes only the decimal mark.
    EXPECT_EQ(CsvRecordLine(record, '.'),
              "3;1499776496;258;1;0;17;-0.224999999999994;0;-68.5;1569.875;-100;-121;-10;20;310;4202;860;23;2;0;0;5;"
              "12;15;\r\n");
    EXPECT_EQ(CsvRecordLine(record, ','),
              "3;1499776496;258;1;0;17;-0,224999999999994;0;-68,5;1569,875;-100;-121;-10;20;310;4202;860;23;2;0;0;5;"
              "12;15;\r\n");

    std::string file;
    WriteCsv(state, '.', [&](const std::string& line) { file += line; });
    EXPECT_EQ(file, CsvHeaderLine(state) + CsvRecordLine(record, '.'));
    // With RecordCount at zero, WriteCsv hands the sink the header alone, even though Records
    // still holds one entry.
    state.RecordCount = 0;
    file.clear();
    WriteCsv(state, '.', [&](const std::string& line) { file += line; });
    EXPECT_EQ(file, CsvHeaderLine(state)) << "an empty store writes the header alone";
}

}  // namespace
}  // namespace norvane
