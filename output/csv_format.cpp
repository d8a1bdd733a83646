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

std::string CsvRecordLine(const TelemetryRecord& record, char decimalSeparator)
{
    std::string line;
    line.reserve(256);
    for (int i = 0; i < kBeaconFields; ++i) {
        AppendNumberText(line, record.Values[static_cast<std::size_t>(i)], decimalSeparator);
        line += ';';
    }
    line += "\r\n";
    return line;
}

void WriteCsv(const TelemetryState& state, char decimalSeparator, const std::function<void(const std::string&)>& sink)
{
    sink(CsvHeaderLine(state));
    for (std::int32_t n = 1; n <= state.RecordCount; ++n)
        sink(CsvRecordLine(state.record(n), decimalSeparator));
}

}  // namespace norvane
