#include "network_answer_reader.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "utc_time.h"

namespace norvane {
namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

std::string_view SkipBlanks(std::string_view text)
{
    if (text.substr(0, kUtf8Mark.size()) == kUtf8Mark)
        text.remove_prefix(kUtf8Mark.size());
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    return start == std::string_view::npos ? std::string_view() : text.substr(start);
}

bool IsDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "YYYY-MM-DDThh:mm:ss", then optional fractional seconds (dropped), then
// "Z", an offset "+hh:mm" / "-hh:mm", or nothing (UTC).
std::optional<std::int64_t> ParseTimestamp(std::string_view text)
{
    if (text.size() < 19)
        return std::nullopt;
    std::optional<std::int64_t> seconds = ParseUtcDateTime(text.substr(0, 19), "T ");
    std::string_view rest = text.substr(19);
    if (!seconds)
        return std::nullopt;
    if (!rest.empty() && rest.front() == '.') {
        const std::size_t end = rest.find_first_not_of("0123456789", 1);
        if (!IsDigits(rest.substr(1, end == std::string_view::npos ? end : end - 1)))
            return std::nullopt;
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end);
    }
    if (rest.empty() || rest == "Z")
        return seconds;
    if (rest.size() == 6 && (rest[0] == '+' || rest[0] == '-') && rest[3] == ':' && IsDigits(rest.substr(1, 2)) &&
        IsDigits(rest.substr(4, 2))) {
        const int hours = (rest[1] - '0') * 10 + (rest[2] - '0');
        const int minutes = (rest[4] - '0') * 10 + (rest[5] - '0');
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const std::int64_t offset = hours * 3600 + minutes * 60;
        const std::int64_t utc = rest[0] == '+' ? *seconds - offset : *seconds + offset;
        // A receive time is shown with a four-digit year.
        if (utc < kFirstStampSeconds || utc > kLastStampSeconds)
            return std::nullopt;
        return utc;
    }
    return std::nullopt;
}

const std::string* StringMember(const nlohmann::json& item, const char* key)
{
    const auto at = item.find(key);
    return at != item.end() && at->is_string() ? at->get_ptr<const std::string*>() : nullptr;
}

}  // namespace

bool LooksLikeNetworkAnswer(std::string_view head)
{
    const std::string_view start = SkipBlanks(head);
    return !start.empty() && start.front() == '[';
}

std::optional<SkippedInput> ReadNetworkAnswer(TelemetryState& state, std::string_view text, WindowOps& window,
                                              const KeepDecoding& keepDecoding)
{
    const nlohmann::json answer = nlohmann::json::parse(SkipBlanks(text), nullptr, false);
    if (!answer.is_array())
        return std::nullopt;

    SkippedInput skipped;
    std::vector<TimedFrame> frames;
    frames.reserve(answer.size());
    for (const nlohmann::json& item : answer) {
        const std::string* frame = item.is_object() ? StringMember(item, "frame") : nullptr;
        const std::string* timestamp = item.is_object() ? StringMember(item, "timestamp") : nullptr;
        const std::optional<std::int64_t> seconds = timestamp ? ParseTimestamp(*timestamp) : std::nullopt;
        if (!frame || !seconds || !IsFrameHex(*frame)) {
            ++skipped.count;
            continue;
        }
        const std::string* observer = StringMember(item, "observer");
        frames.push_back({*seconds, *frame, observer ? std::string_view(*observer) : std::string_view()});
    }
    ProcessOldestFirst(state, frames, window, keepDecoding);
    return skipped;
}

}  // namespace norvane
