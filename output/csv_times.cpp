/*
 * Builds the spreadsheet CSV. The writer quotes its header once when it is built. Each append then
 * adds the record number, an ISO receive time, the unpadded link path and every field through the
 * JSON writer's putNumber, so both formats print the same number text. WriteCsvTimes hands the
 * header to the sink, then records 1 to RecordCount one line at a time, reusing one line buffer.
 */
#include "csv_times.h"

#include <charconv>
#include <cmath>

#include "decoder/receive_time.h"
#include "decoder/utc_time.h"

namespace norvane {
namespace {

constexpr std::size_t kCallsignLength = 6;
constexpr std::string_view kArrow = " -> ";
constexpr std::size_t kLongestNumber = 32;  // of JsonLineWriter::putNumber

std::string_view TrimBlanks(std::string_view s)
{
    // Only spaces are trimmed, not tabs; an empty or all-blank view gives an empty view, and "  AB
    // " becomes "AB".
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// A quoted cell: Latin-1 bytes as UTF-8, each '"' doubled.
void AppendQuoted(std::string& out, std::string_view latin1)
{
    out += '"';
    for (const char byte : latin1) {
        const auto c = static_cast<unsigned char>(byte);
        if (c == '"') {
            out += "\"\"";
        } else if (c < 0x80) {
            out += byte;
        } else {
            // A byte of 0x80 or above becomes two UTF-8 bytes: 0xE9 gives 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

}  // namespace

std::string IsoReceiveTime(const TelemetryRecord& record)
{
    const std::optional<std::int64_t> seconds = ReceiveTimeSeconds(record.RxTime);
    // An unparsed receive time, or one outside the stamp range, leaves the cell empty.
    if (!seconds || *seconds < kFirstStampSeconds || *seconds > kLastStampSeconds)
        return {};
    const bool withMilliseconds = record.RxMilliseconds >= 0;
    std::string text =
        UtcStampText(*seconds * 1000 + (withMilliseconds ? record.RxMilliseconds : 0), withMilliseconds);
    // Index 10 is the blank between the date and the time.
    text[10] = 'T';  // "YYYY-MM-DD hh:mm:ss"
    text += 'Z';
    return text;
}

std::string LinkPathWithoutPadding(std::string_view linkPath)
{
    // The decoder writes two callsigns of six characters around the arrow.
    if (linkPath.size() != 2 * kCallsignLength + kArrow.size() || linkPath.substr(kCallsignLength, kArrow.size()) != kArrow)
        return std::string(TrimBlanks(linkPath));
    return std::string(TrimBlanks(linkPath.substr(0, kCallsignLength))) + std::string(kArrow) +
           std::string(TrimBlanks(linkPath.substr(kCallsignLength + kArrow.size())));
}

CsvTimesWriter::CsvTimesWriter(const TelemetryState& state) : numbers_(state)
{
    for (const char* column : {"record", "rx_time", "link_path"}) {
        AppendQuoted(header_, column);
        header_ += ',';
    }
    for (int i = 0; i < kBeaconFields; ++i) {
        AppendQuoted(header_, state.FieldTable[static_cast<std::size_t>(i)].caption);
        // The last caption takes CR instead of a comma; the LF follows after the loop.
        header_ += i + 1 < kBeaconFields ? ',' : '\r';
    }
    header_ += '\n';
}

void CsvTimesWriter::append(std::string& out, const TelemetryRecord& record, std::int64_t recordNumber) const
{
    char number[kLongestNumber];
    out.append(number, std::to_chars(number, number + sizeof number, recordNumber).ptr);
    out += ',';
    out += IsoReceiveTime(record);
    out += ',';
    AppendQuoted(out, LinkPathWithoutPadding(record.LinkPath));
    // Every value cell gets its comma, empty or not, so each row has as many cells as the header.
    for (const double value : record.Values) {
        out += ',';
        // A CSV cell has no null: a value that is no number stays empty.
        if (std::isfinite(value))
            out.append(number, numbers_.putNumber(number, value));
    }
    out += "\r\n";
}

void WriteCsvTimes(const TelemetryState& state, const std::function<void(const std::string&)>& sink)
{
    const CsvTimesWriter writer(state);
    sink(writer.header());
    std::string line;
    for (std::int32_t n = 1; n <= state.RecordCount; ++n) {
        line.clear();
        writer.append(line, state.record(n), n);
        sink(line);
    }
}

}  // namespace norvane
