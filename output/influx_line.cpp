/*
 * Turns records into line-protocol points. The constructor makes each caption a ",key=" string
 * once and sizes a scratch buffer for the longest field list. Append writes the finite values
 * there and takes its tags from tagsOf, which rebuilds them only when the heard-by station or the
 * source changes. It then finds the point time, parsing each distinct receive-time text once, and
 * adds the offset that SameTimeCounter::next gives for that time and tag set. startInput restarts
 * those offsets.
 */
#include "influx_line.h"

#include <charconv>
#include <cmath>

#include "decoder/receive_time.h"

namespace norvane {
namespace {

// Longest number text of JsonLineWriter::putNumber, and of a time.
constexpr std::size_t kLongestNumber = 32;
constexpr std::string_view kCopiesField = ",heard_by_count=";
// Seconds whose nanoseconds, with an offset added, stay within what the
// database's times can hold (about the years 1677 to 2262).
constexpr std::int64_t kFirstSecond = -9'223'372'030;
// Times 10^9 this is 6,854,775,807 ns short of the int64 maximum, which leaves room for
// milliseconds and the same-time offset.
constexpr std::int64_t kLastSecond = 9'223'372'030;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr std::int64_t kNanosecondsPerMillisecond = 1'000'000;

// ASCII only: Latin-1 letters such as 0xE9 count as separators in field keys.
bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// The sending callsign of a link path "SOURCE -> DESTINATION", blanks stripped.
std::string_view SourceCallsign(std::string_view linkPath)
{
    // Without an arrow, find gives npos and the whole path counts as the source.
    std::string_view source = linkPath.substr(0, linkPath.find(" -> "));
    const std::size_t first = source.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return source.substr(first, source.find_last_not_of(' ') - first + 1);
}

}  // namespace

std::string InfluxFieldKey(std::string_view caption)
{
    std::string key;
    // The back() check collapses each run of other characters into one "_", leading and trailing
    // runs included: "(V)" gives "_v_".
    for (char c : caption) {
        if (IsLetterOrDigit(c))
            key += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        else if (key.empty() || key.back() != '_')
            key += '_';
    }
    return key;
}

void AppendInfluxTag(std::string& out, std::string_view latin1)
{
    for (std::size_t i = 0; i < latin1.size(); ++i) {
        const auto c = static_cast<unsigned char>(latin1[i]);
        // Bytes below 0x20 and from 0x7F to 0x9F count as control characters.
        const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
        if (control || (c == '\\' && i + 1 == latin1.size())) {
            out += '?';
        } else if (c == ',' || c == '=' || c == ' ') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

namespace {

std::int64_t PointTime(const TelemetryRecord& record, std::optional<std::int64_t> received)
{
    // Milliseconds count only when positive: 1500000000 s with 250 ms gives 1500000000250000000
    // ns.
    if (received && *received >= kFirstSecond && *received <= kLastSecond)
        return *received * kNanosecondsPerSecond +
               (record.RxMilliseconds > 0 ? record.RxMilliseconds * kNanosecondsPerMillisecond : 0);
    // Values[1] is read as the Timestamp field. The cast drops any fraction, and NaN fails both
    // comparisons, which gives time 0.
    const double timestamp = record.Values[1];
    if (timestamp >= static_cast<double>(kFirstSecond) && timestamp <= static_cast<double>(kLastSecond))
        return static_cast<std::int64_t>(timestamp) * kNanosecondsPerSecond;
    return 0;
}

}  // namespace

std::int64_t PointTimeNanoseconds(const TelemetryRecord& record)
{
    return PointTime(record, ReceiveTimeSeconds(record.RxTime));
}

InfluxLineWriter::InfluxLineWriter(const TelemetryState& state) : numbers_(state)
{
    std::size_t longest = kCopiesField.size() + 3 * kLongestNumber;
    for (int i = 0; i < kBeaconFields; ++i) {
        std::string& key = keys_[static_cast<std::size_t>(i)];
        key = ",";
        AppendInfluxTag(key, InfluxFieldKey(state.FieldTable[static_cast<std::size_t>(i)].caption));
        key += '=';
        longest += key.size() + kLongestNumber;
    }
    scratch_.resize(longest);
}

const std::string& InfluxLineWriter::tagsOf(const TelemetryState& state, const TelemetryRecord& record,
                                            std::int32_t n, std::string_view sourceName, std::size_t& copies)
{
    // The observer named in AuxText wins over the input's name.
    std::string_view heardBy = record.AuxText.empty() ? sourceName : std::string_view(record.AuxText);
    std::vector<std::string> names;
    // Only when each beacon is counted once is copies set, to at least 1, so only then does append
    // add heard_by_count.
    if (state.CountEachBeaconOnce) {
        names = state.Copies.HeardBy(n);
        copies = names.empty() ? 1 : names.size();
        if (!names.empty())
            heardBy = names.front();
    }
    const std::string_view source = SourceCallsign(record.LinkPath);
    // Tags in the order of their keys, as the database sorts them anyway.
    if (heardBy != lastHeardBy_ || source != lastSource_ || tags_.empty()) {
        lastHeardBy_ = heardBy;
        lastSource_ = source;
        tags_ = kInfluxMeasurement;
        if (!heardBy.empty()) {
            tags_ += ",heard_by=";
            AppendInfluxTag(tags_, heardBy);
        }
        if (!source.empty()) {
            tags_ += ",source=";
            AppendInfluxTag(tags_, source);
        }
        // tagsKey_ is rebuilt together with tags_, so the same-time offsets always use the key of
        // the current tags.
        tagsKey_ = SameTimeCounter::TagsKey(tags_);
    }
    return tags_;
}

void InfluxLineWriter::append(std::string& out, const TelemetryState& state, std::int32_t n,
                              std::string_view sourceName)
{
    const TelemetryRecord& record = state.record(n);
    std::size_t copies = 0;
    const std::string& tags = tagsOf(state, record, n, sourceName, copies);

    char* const fields = scratch_.data();
    char* end = fields;
    for (int i = 0; i < kBeaconFields; ++i) {
        const double value = record.Values[static_cast<std::size_t>(i)];
        if (!std::isfinite(value))
            continue;  // the database takes no NaN or infinity
        const std::string& key = keys_[static_cast<std::size_t>(i)];
        // The first field written drops its key's leading comma, whichever field that is.
        end = std::copy(key.begin() + (end == fields ? 1 : 0), key.end(), end);
        end = numbers_.putNumber(end, value);
    }
    if (copies > 0) {
        end = std::copy(kCopiesField.begin() + (end == fields ? 1 : 0), kCopiesField.end(), end);
        end = numbers_.putNumber(end, static_cast<double>(copies));
    }
    // A record with no finite value and no copy count writes nothing.
    if (end == fields)
        return;  // a point needs a field
    if (record.RxTime.view() != lastRxTime_) {
        lastRxTime_ = record.RxTime.view();
        lastReceived_ = ReceiveTimeSeconds(lastRxTime_);
    }
    const std::int64_t time = PointTime(record, lastReceived_);
    *end++ = ' ';
    // Only after this does the point reach out: the tags, a blank, then the fields and time copied
    // from scratch.
    end = std::to_chars(end, end + kLongestNumber, time + sameTime_.next(time, tagsKey_)).ptr;
    *end++ = '\n';
    out += tags;
    out += ' ';
    out.append(fields, end);
}

}  // namespace norvane
