#include "json_lines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace norvane {
namespace {

// Longest text of one Latin-1 byte in a JSON string: "\u001f".
constexpr std::size_t kLongestEscape = 6;
// Longest number: an int64 or the shortest text of a double, with a sign.
constexpr std::size_t kLongestNumber = 32;

// A JSON string of Latin-1 bytes, escaped as nlohmann::json writes it, so
// that the lines stay what they were when that library built them. `out`
// has room for 2 + kLongestEscape * bytes.size() characters.
char* PutString(char* out, std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    *out++ = '"';
    // Receive times and callsigns are plain ASCII: copied as they stand.
    const auto plain = [](unsigned char c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; };
    if (std::all_of(bytes.begin(), bytes.end(), plain)) {
        out = std::copy(bytes.begin(), bytes.end(), out);
        *out++ = '"';
        return out;
    }
    for (unsigned char c : bytes) {
        const char* escape = nullptr;
        switch (c) {
        case '"': escape = "\\\""; break;
        case '\\': escape = "\\\\"; break;
        case '\b': escape = "\\b"; break;
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\f': escape = "\\f"; break;
        case '\r': escape = "\\r"; break;
        default: break;
        }
        if (escape) {
            *out++ = escape[0];
            *out++ = escape[1];
        } else if (c < 0x20) {
            out = std::copy_n("\\u00", 4, out);
            *out++ = kHex[c >> 4];
            *out++ = kHex[c & 0xF];
        } else if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    *out++ = '"';
    return out;
}

void AppendString(std::string& out, std::string_view bytes)
{
    std::string text(2 + kLongestEscape * bytes.size(), '\0');
    out.append(text.data(), PutString(text.data(), bytes));
}

char* PutText(char* out, std::string_view text) { return std::copy(text.begin(), text.end(), out); }

char* PutInteger(char* out, std::int64_t value) { return std::to_chars(out, out + kLongestNumber, value).ptr; }

}  // namespace

// Whole values are written without a fraction ("3", not "3.0"); both read
// back as the same double. Others are the shortest text that reads back.
char* JsonLineWriter::putNumber(char* out, double v) const
{
    if (std::fabs(v) < 9.0e15 && static_cast<double>(static_cast<std::int64_t>(v)) == v && !(v == 0 && std::signbit(v)))
        return PutInteger(out, static_cast<std::int64_t>(v));
    if (!std::isfinite(v))
        return PutText(out, "null");
    return numbers_.write(out, v, [&](char* at) { return nlohmann::detail::to_chars(at, at + kLongestNumber, v); });
}

JsonLineWriter::JsonLineWriter(const TelemetryState& state)
{
    std::size_t longest = 64 + kLongestNumber + 4 + kLongestEscape * (kRxTimeLength + kLinkPathLength);
    for (int i = 0; i < kBeaconFields; ++i) {
        std::string& key = keys_[static_cast<std::size_t>(i)];
        key = i == 0 ? ",\"fields\":{" : ",";
        AppendString(key, state.FieldTable[static_cast<std::size_t>(i)].caption);
        key += ':';
        longest += key.size() + kLongestNumber;
    }
    scratch_.resize(longest);
}

void JsonLineWriter::append(std::string& out, const TelemetryRecord& record, std::int64_t recordNumber,
                            const HeardByList* heardBy) const
{
    // Written into a buffer that fits the longest line and appended once: a
    // string that grows piece by piece costs more than the numbers.
    char* const line = scratch_.data();
    char* end = PutText(line, "{\"record\":");
    end = PutInteger(end, recordNumber);
    end = PutText(end, ",\"rx_time\":");
    end = PutString(end, record.RxTime);
    end = PutText(end, ",\"link_path\":");
    end = PutString(end, record.LinkPath);
    for (int i = 0; i < kBeaconFields; ++i) {
        end = PutText(end, keys_[static_cast<std::size_t>(i)]);
        end = putNumber(end, record.Values[static_cast<std::size_t>(i)]);
    }
    *end++ = '}';
    out.append(line, end);
    if (heardBy) {
        // Each name once, and the line's room at once: a beacon heard a
        // million times by a few stations writes a few names a million times.
        if (escapedNames_.size() < heardBy->names.size())
            escapedNames_.resize(heardBy->names.size());
        std::size_t length = 0;
        for (std::uint32_t station : heardBy->stations) {
            auto& [name, escaped] = escapedNames_[station];
            if (escaped.empty() || name != heardBy->names[station]) {
                name = heardBy->names[station];
                escaped.clear();
                AppendString(escaped, name);
            }
            length += escaped.size() + 1;
        }
        out.reserve(out.size() + length + 16);
        out += ",\"heard_by\":[";
        for (std::size_t i = 0; i < heardBy->stations.size(); ++i) {
            if (i > 0)
                out += ',';
            out += escapedNames_[heardBy->stations[i]].second;
        }
        out += ']';
    }
    out += "}\n";
}

std::string RecordJsonLine(const TelemetryState& state, std::int32_t recordNumber)
{
    std::string line;
    if (state.CountEachBeaconOnce) {
        const std::vector<std::uint32_t> stations = state.Copies.HeardByStations(recordNumber);
        const HeardByList heardBy{stations, state.Copies.StationNames()};
        JsonLineWriter(state).append(line, state.record(recordNumber), recordNumber, &heardBy);
    } else {
        JsonLineWriter(state).append(line, state.record(recordNumber), recordNumber);
    }
    return line;
}

}  // namespace norvane
