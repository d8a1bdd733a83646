#include "csv_format.h"

#include "decoder/number_text.h"

namespace norvane {

std::string CsvHeaderLine(const TelemetryState& state)
{
    std::string line;
    for (int i = 0; i < kBeaconFields; ++i) {
        line += state.FieldTable[static_cast<std::size_t>(i)].caption;
        line += ';';
    }
    line += "\r\n";
    return line;
}

void AppendCsvRecordLine(std::string& out, const TelemetryRecord& record, char decimalSeparator)
{
    // Built on the stack and appended once: a line is rarely longer than a
    // few hundred characters, and a string that grows field by field costs
    // more than the numbers themselves.
    char line[4096];
    char* end = line;
    for (int i = 0; i < kBeaconFields; ++i) {
        if (end + kMaxNumberText + 3 > line + sizeof line) {
            out.append(line, end);
            end = line;
        }
        end = WriteNumberText(end, record.Values[static_cast<std::size_t>(i)], decimalSeparator);
        *end++ = ';';
    }
    *end++ = '\r';
    *end++ = '\n';
    out.append(line, end);
}

std::string CsvRecordLine(const TelemetryRecord& record, char decimalSeparator)
{
    std::string line;
    line.reserve(256);
    AppendCsvRecordLine(line, record, decimalSeparator);
    return line;
}

void WriteCsv(const TelemetryState& state, char decimalSeparator, const std::function<void(const std::string&)>& sink)
{
    sink(CsvHeaderLine(state));
    for (std::int32_t n = 1; n <= state.RecordCount; ++n)
        sink(CsvRecordLine(state.record(n), decimalSeparator));
}

}  // namespace norvane
