/*
 * Turns a saved network answer into decoded records. feed hands each piece to the item scanner,
 * and each whole item goes to the item parser and then to take. take either counts the item as
 * skipped or stores its time, frame digits and observer in fixed-size blocks of views into the
 * text arena. finish settles an answer that stops before its closing bracket, and decode sorts the
 * stored frames oldest first and hands them on, so the calls go feed, then finish, then decode.
 */
#include "network_answer_reader.h"

#include <optional>

#include "timed_frame_order.h"
#include "utc_time.h"

namespace norvane {
namespace {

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
    // A dot needs one digit or more after it: ".123Z" leaves "Z", while ".Z" fails, as IsDigits
    // rejects the empty text.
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
        // The offset is subtracted for "+": "2021-01-05T22:28:09+02:00" gives 20:28:09 UTC, 7200
        // seconds earlier.
        const std::int64_t offset = hours * 3600 + minutes * 60;
        const std::int64_t utc = rest[0] == '+' ? *seconds - offset : *seconds + offset;
        // A receive time is shown with a four-digit year.
        if (utc < kFirstStampSeconds || utc > kLastStampSeconds)
            return std::nullopt;
        return utc;
    }
    return std::nullopt;
}

}  // namespace

bool LooksLikeNetworkAnswer(std::string_view head)
{
    AnswerItemScanner scanner;
    // The callbacks keep nothing and the leading-item one takes no bytes, so the scan only tells
    // whether the head opens an array.
    scanner.feed(head, [](std::string_view) {}, [](std::string_view) { return std::size_t{0}; });
    return scanner.inArray();
}

void NetworkAnswerReader::feed(std::string_view piece)
{
    scanner_.feed(
        piece,
        [this](std::string_view item) {
            // Every whole item counts, good or not, so items minus skipped is the number stored.
            ++outcome_.items;
            // An empty text stands for an item too long to be kept.
            take(item.empty() ? AnswerItemParser::Shape::Malformed : parser_.parse(item));
        },
        [this](std::string_view rest) {
            // The parser may read a leading item straight from the unscanned rest; the length it
            // used is returned, and 0 means no item, which counts nothing.
            AnswerItemParser::Shape shape;
            const std::size_t length = parser_.parseLeading(rest, shape);
            if (length > 0) {
                ++outcome_.items;
                take(shape);
            }
            return length;
        });
}

void NetworkAnswerReader::finish()
{
    if (scanner_.closed())
        return;
    outcome_.endsEarly = true;
    const std::string_view last = scanner_.unfinishedItem();
    // An item cut short is no item; one that the input ends just after is.
    if (last.empty() || !scanner_.unfinishedItemMayBeWhole())
        return;
    const AnswerItemParser::Shape shape = parser_.parse(last);
    if (shape != AnswerItemParser::Shape::Malformed) {
        ++outcome_.items;
        take(shape);
    }
}

void NetworkAnswerReader::take(AnswerItemParser::Shape shape)
{
    const std::optional<std::int64_t> seconds = shape == AnswerItemParser::Shape::Object && parser_.timestamp
                                                    ? ParseTimestamp(*parser_.timestamp)
                                                    : std::nullopt;
    if (!seconds || !parser_.frame || !IsFrameHex(*parser_.frame)) {
        ++outcome_.skipped.count;
        return;
    }
    const std::string_view observer = parser_.observer ? keepObserver(*parser_.observer) : std::string_view();
    constexpr std::size_t kBlockSize = std::size_t{1} << 16;
    // Each block holds 65536 frames and is reserved once, so pushing into it never moves what it
    // already holds.
    if (frameBlocks_.empty() || frameBlocks_.back().size() == kBlockSize) {
        frameBlocks_.emplace_back();
        frameBlocks_.back().reserve(kBlockSize);
    }
    frameBlocks_.back().push_back({*seconds, texts_.keep(*parser_.frame), observer});
}

std::string_view NetworkAnswerReader::keepObserver(std::string_view observer)
{
    // Answers come in runs of one station's frames.
    if (observer == lastObserver_)
        return lastObserver_;
    // Only a new name is copied into texts_, so equal observers share one copy.
    auto at = observers_.find(observer);
    if (at == observers_.end())
        at = observers_.insert(texts_.keep(observer)).first;
    lastObserver_ = *at;
    return lastObserver_;
}

void NetworkAnswerReader::decode(TelemetryState& state, DecodeTargets targets, const KeepDecoding& keepDecoding)
{
    // Gathered and sorted a step at a time, a million items never keep a stop
    // waiting.
    std::size_t count = 0;
    for (const std::vector<TimedFrame>& block : frameBlocks_)
        count += block.size();
    std::vector<TimedFrame> frames;
    frames.reserve(count);
    for (std::vector<TimedFrame>& block : frameBlocks_) {
        // A stop returns with nothing decoded, and blocks already moved stay emptied, so a later
        // decode lacks their frames.
        if (keepDecoding && !keepDecoding(0, count))
            return;
        frames.insert(frames.end(), block.begin(), block.end());
        // Freeing each block as it is copied keeps the blocks and the copy from being held whole
        // at the same time.
        std::vector<TimedFrame>().swap(block);
    }
    if (SortOldestFirst(frames, keepDecoding))
        ProcessOldestFirst(state, frames, targets, keepDecoding);
}

AnswerRead ReadNetworkAnswer(TelemetryState& state, std::string_view text, DecodeTargets targets,
                             const KeepDecoding& keepDecoding)
{
    // finish runs before decode so that a whole final item of a cut answer is decoded and
    // endsEarly is set.
    NetworkAnswerReader reader;
    reader.feed(text);
    reader.finish();
    reader.decode(state, targets, keepDecoding);
    return reader.outcome();
}

}  // namespace norvane
