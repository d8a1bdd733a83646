/*
 * Writes telemetry records as JSON text, one object per line, built by hand so the bytes match
 * what nlohmann::json would write. JsonLineWriter builds each field's key prefix once from the
 * field captions. append then writes the record number, rx_time, link_path, a "fields" object
 * holding each field value under its caption, and an optional heard_by array, ending the line with
 * a newline. RecordJsonLine adds heard_by only when the state counts each beacon once.
 */
#include "json_lines.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

namespace norvane {
namespace {

// A JSON string of Latin-1 bytes, escaped as nlohmann::json writes it, so
// that the lines stay what they were when that library built them.
void AppendString(std::string& out, std::string_view bytes)
{
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (unsigned char c : bytes) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default:
            if (c < 0x20) {
                out += "\\u00";
                out += kHex[c >> 4];
                out += kHex[c & 0xF];
            } else if (c < 0x80) {
                out += static_cast<char>(c);
            } else {
                // A Latin-1 byte stands for the code point of the same value, written as two UTF-8
                // bytes, e.g. 0xE9 gives 0xC3 0xA9.
                out += static_cast<char>(0xC0 | (c >> 6));
                out += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
    }
    out += '"';
}

void AppendInteger(std::string& out, std::int64_t value)
{
    char buffer[24];
    // 24 bytes hold any int64 (at most 20 characters with the sign), so to_chars cannot run out of
    // room and ptr always marks the end of the digits.
    out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
}

// Whole values are written without a fraction ("3", not "3.0"); both read
// back as the same double. Others are the shortest text that reads back.
void AppendNumber(std::string& out, double v)
{
    // Below 9e15 (under 2^53) the round trip through int64 is exact. -0.0 is kept out so it takes
    // the last branch and keeps its sign. NaN fails the first test and infinities fail the fabs
    // bound, so both end up written as null.
    if (std::fabs(v) < 9.0e15 && static_cast<double>(static_cast<std::int64_t>(v)) == v && !(v == 0 && std::signbit(v))) {
        AppendInteger(out, static_cast<std::int64_t>(v));
    } else if (!std::isfinite(v)) {
        out += "null";
    } else {
        char buffer[64];
        out.append(buffer, nlohmann::detail::to_chars(buffer, buffer + sizeof buffer, v));
    }
}

}  // namespace

JsonLineWriter::JsonLineWriter(const TelemetryState& state)
{
    for (int i = 0; i < kBeaconFields; ++i) {
        std::string& key = keys_[static_cast<std::size_t>(i)];
        // Field 0's prefix also opens the fields object, e.g. ,"fields":{"Caption": and each later
        // one is just a comma, the quoted caption and a colon.
        key = i == 0 ? ",\"fields\":{" : ",";
        AppendString(key, state.FieldTable[static_cast<std::size_t>(i)].caption);
        key += ':';
    }
}

void JsonLineWriter::append(std::string& out, const TelemetryRecord& record, std::int64_t recordNumber,
                            const std::vector<std::string>* heardBy) const
{
    out += "{\"record\":";
    AppendInteger(out, recordNumber);
    out += ",\"rx_time\":";
    AppendString(out, record.RxTime);
    out += ",\"link_path\":";
    AppendString(out, record.LinkPath);
    for (int i = 0; i < kBeaconFields; ++i) {
        out += keys_[static_cast<std::size_t>(i)];
        AppendNumber(out, record.Values[static_cast<std::size_t>(i)]);
    }
    // Closes the fields object. heard_by follows it as a sibling of record and rx_time.
    out += '}';
    if (heardBy) {
        out += ",\"heard_by\":[";
        for (std::size_t i = 0; i < heardBy->size(); ++i) {
            if (i > 0)
                out += ',';
            AppendString(out, (*heardBy)[i]);
        }
        out += ']';
    }
    out += "}\n";
}

std::string RecordJsonLine(const TelemetryState& state, std::int32_t recordNumber)
{
    std::string line;
    // Only in this mode is heard_by written, as the list of who heard the record, even when that
    // list is empty.
    if (state.CountEachBeaconOnce) {
        const std::vector<std::string> heardBy = state.Copies.HeardBy(recordNumber);
        // A new writer per line rebuilds every key prefix, so captions changed in the state show
        // up on the next call.
        JsonLineWriter(state).append(line, state.record(recordNumber), recordNumber, &heardBy);
    } else {
        JsonLineWriter(state).append(line, state.record(recordNumber), recordNumber);
    }
    return line;
}

}  // namespace norvane
