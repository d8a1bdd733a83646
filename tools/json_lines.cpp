#include "json_lines.h"

#include <cmath>
#include <cstdint>

#include <nlohmann/json.hpp>

namespace norvane {
namespace {

std::string Latin1ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Whole values are written without a fraction ("3", not "3.0"); both read
// back as the same double.
nlohmann::ordered_json Number(double v)
{
    if (std::trunc(v) == v && std::fabs(v) < 9.0e15 && !(v == 0 && std::signbit(v)))
        return static_cast<std::int64_t>(v);
    return v;
}

}  // namespace

std::string RecordJsonLine(const TelemetryState& state, std::int32_t recordNumber)
{
    const TelemetryRecord& record = state.record(recordNumber);
    nlohmann::ordered_json fields = nlohmann::ordered_json::object();
    for (int i = 0; i < kBeaconFields; ++i)
        fields[Latin1ToUtf8(state.FieldTable[static_cast<std::size_t>(i)].caption)] =
            Number(record.Values[static_cast<std::size_t>(i)]);

    nlohmann::ordered_json line;
    line["record"] = recordNumber;
    line["rx_time"] = Latin1ToUtf8(record.RxTime);
    line["link_path"] = Latin1ToUtf8(record.LinkPath);
    line["fields"] = std::move(fields);
    if (state.CountEachBeaconOnce) {
        nlohmann::ordered_json heardBy = nlohmann::ordered_json::array();
        for (const std::string& name : state.Copies.HeardBy(recordNumber))
            heardBy.push_back(Latin1ToUtf8(name));
        line["heard_by"] = std::move(heardBy);
    }
    return line.dump() + "\n";
}

}  // namespace norvane
