#include "csv_format.h"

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

void AppendCsvRecordLine(std::string& out, const TelemetryRecord& record, NumberTextMemo& numbers)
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
        end = numbers.write(end, record.Values[static_cast<std::size_t>(i)]);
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
    NumberTextMemo numbers(decimalSeparator);
    AppendCsvRecordLine(line, record, numbers);
    return line;
}

void WriteCsv(const TelemetryState& state, char decimalSeparator, const std::function<void(const std::string&)>& sink)
{
    sink(CsvHeaderLine(state));
    NumberTextMemo numbers(decimalSeparator);
    std::string line;
    for (std::int32_t n = 1; n <= state.RecordCount; ++n) {
        line.clear();
        AppendCsvRecordLine(line, state.record(n), numbers);
        sink(line);
    }
}

}  // namespace norvane
