/*
 * Recognises and reads a text export of timed hex frames. LooksLikeFrameExport judges a file's
 * start by its bytes and line shapes. ReadFrameExport parses each line into a TimedFrame, counts
 * the malformed lines with the number of the first one, and hands all the frames to
 * ProcessOldestFirst.
 */
#include "frame_export_reader.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "kiss_bytes.h"
#include "utc_time.h"

namespace norvane {
namespace {

constexpr std::size_t kTimeLength = 19;  // "YYYY-MM-DD HH:MM:SS"

// Calls onLine(line, number) for every line; numbers count from 1.
template <typename OnLine>
void ForEachLine(std::string_view text, OnLine&& onLine)
{
    // Blank lines are counted too, so a reported number matches the line in the file.
    std::size_t number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without an LF takes the rest of the text; any other line also consumes its
        // LF.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        onLine(line, ++number);
    }
}

// The shape alone: digits where the date and time have them, then "|".
bool HasExportShape(std::string_view line)
{
    // A '0' in the pattern stands for any digit, and every other character must match as it is;
    // "9999-99-99 99:99:99|" passes, since only the shape is judged.
    static constexpr std::string_view kShape = "0000-00-00 00:00:00|";
    if (line.size() < kShape.size())
        return false;
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (kShape[i] == '0' ? !digit : line[i] != kShape[i])
            return false;
    }
    return true;
}

}  // namespace

bool LooksLikeFrameExport(std::string_view head)
{
    // A FEND byte anywhere marks KISS binary, whatever the lines look like.
    if (head.find(static_cast<char>(kFend)) != std::string_view::npos)
        return false;
    bool shaped = false;
    // One shaped line anywhere in the head is enough.
    ForEachLine(head, [&](std::string_view line, std::size_t) { shaped = shaped || HasExportShape(line); });
    return shaped;
}

SkippedInput ReadFrameExport(TelemetryState& state, std::string_view text, DecodeTargets targets,
                             const KeepDecoding& keepDecoding)
{
    SkippedInput skipped;
    std::vector<TimedFrame> frames;
    ForEachLine(text, [&](std::string_view line, std::size_t number) {
        if (line.empty())
            return;
        // The date is parsed only when the '|' sits right after the 19 time characters; the size
        // check keeps that index in range.
        const std::optional<std::int64_t> seconds =
            line.size() > kTimeLength && line[kTimeLength] == '|'
                ? ParseUtcDateTime(line.substr(0, kTimeLength), " ")
                : std::nullopt;
        // min keeps substr in range on a short line, which then gives an empty hex that fails
        // below.
        const std::string_view hex = line.substr(std::min(line.size(), kTimeLength + 1));
        if (!seconds || !IsFrameHex(hex)) {
            // Only the first skipped line's number is kept, alongside the count of all of them.
            if (skipped.count++ == 0)
                skipped.firstLine = number;
            return;
        }
        // The frame's hex is a view into `text`, which stays alive through ProcessOldestFirst
        // below.
        frames.push_back({*seconds, hex, {}});
    });
    // Every frame is gathered before any is processed, so the oldest can go first whatever order
    // the lines are in.
    ProcessOldestFirst(state, frames, targets, keepDecoding);
    return skipped;
}

}  // namespace norvane
