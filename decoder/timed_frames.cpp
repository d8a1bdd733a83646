/*
 * Turns timed frames given as hexadecimal text into the byte frames that ProcessFrame takes, as a
 * station's log would hold them. Frames are put oldest first with a stable sort, so equal times
 * keep their input order. Each frame then goes out as two calls: a stamp frame of its time, then
 * the data frame with its observer in state.ObserverText. The observer's UTF-8 name is folded to
 * one byte per character on the way.
 */
#include "timed_frames.h"

#include <algorithm>
#include <string>

#include "process_frame.h"
#include "utc_time.h"

namespace norvane {
namespace {

// The value of one hexadecimal digit, or -1 for any other character, which IsFrameHex uses to
// reject a text.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Texts in memory are one byte per character; a character beyond Latin-1
// becomes "?".
void Utf8ToLatin1(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
            // A two-byte sequence decodes to its code point: C3 A9 gives (0x03 << 6) | 0x29 =
            // 0xE9; past 0xFF, as C4 80 (0x100), it becomes '?'.
            const unsigned code = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[++i]) & 0x3Fu);
            out += code <= 0xFF ? static_cast<char>(code) : '?';
        } else if ((c & 0xC0) == 0xC0) {
            // A longer sequence, or a two-byte lead at the very end, skips its continuation bytes
            // and gives a single '?'; a stray continuation byte matches no branch and is dropped.
            while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                ++i;
            out += '?';
        }
    }
}

}  // namespace

bool IsFrameHex(std::string_view hex)
{
    if (hex.empty() || hex.size() % 2 != 0)
        return false;
    return std::all_of(hex.begin(), hex.end(), [](char c) { return HexValue(c) >= 0; });
}

void ProcessOldestFirst(TelemetryState& state, std::vector<TimedFrame>& frames, DecodeTargets targets,
                        const KeepDecoding& keepDecoding)
{
    // Often enough for a stop to take effect at once, rarely enough to cost nothing.
    constexpr std::size_t kAskEvery = 256;
    const auto older = [](const TimedFrame& a, const TimedFrame& b) { return a.seconds < b.seconds; };
    if (!std::is_sorted(frames.begin(), frames.end(), older))
        std::stable_sort(frames.begin(), frames.end(), older);
    std::vector<std::uint8_t> frame;
    std::string observer;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        // Asked only every 256 frames and never before the first, with the count of frames already
        // handed on.
        if (keepDecoding && n % kAskEvery == 0 && n > 0 && !keepDecoding(n, frames.size()))
            break;
        const TimedFrame& timed = frames[n];
        // The stamp frame is 0x00 and the time as text to the second; its kept and full lengths
        // are equal.
        const std::string stamp = UtcStampText(timed.seconds * 1000, false);
        frame.assign(1, 0x00);
        frame.insert(frame.end(), stamp.begin(), stamp.end());
        ProcessFrame(state, frame.data(), frame.size(), frame.size(), targets);

        frame.assign(1, 0x00);
        // Digits are taken in pairs, so an odd last digit is ignored.
        for (std::size_t i = 0; i + 1 < timed.hex.size(); i += 2)
            frame.push_back(static_cast<std::uint8_t>(HexValue(timed.hex[i]) << 4 | HexValue(timed.hex[i + 1])));
        Utf8ToLatin1(timed.observer, observer);
        state.ObserverText = observer;
        // The kept length is capped at kMaxFrameKept, while the full length is still passed.
        ProcessFrame(state, frame.data(), std::min(frame.size(), kMaxFrameKept), frame.size(), targets);
    }
    // Cleared also when keepDecoding stopped the loop early.
    state.ObserverText.clear();
}

}  // namespace norvane
