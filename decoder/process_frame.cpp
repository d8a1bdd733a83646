#include "process_frame.h"

#include <cstring>
#include <limits>
#include <optional>

#include "beacon_decoder.h"
#include "binary_stamp.h"
#include "information_field.h"

namespace norvane {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// The two digits of every byte, so that a frame's hex text is written a
// byte at a time.
struct HexPairs {
    char pairs[256][2];
};
constexpr HexPairs MakeHexPairs()
{
    HexPairs table{};
    for (int b = 0; b < 256; ++b) {
        table.pairs[b][0] = kHexDigits[b >> 4];
        table.pairs[b][1] = kHexDigits[b & 0xF];
    }
    return table;
}
constexpr HexPairs kHexPairs = MakeHexPairs();
constexpr std::size_t kStampLength = 19;

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string FrameLogLine(int frameLength, const std::string& frameHex)
{
    std::string count = std::to_string(frameLength);
    if (count.size() < 3)
        count.insert(0, 3 - count.size(), '0');
    std::string line;
    line.reserve(count.size() + 3 + frameHex.size());
    line += count;
    line += " | ";
    line += frameHex;
    return line;
}

std::string HexByte(int byte)
{
    const auto b = static_cast<unsigned>(byte) & 0xFFu;
    return {kHexDigits[b >> 4], kHexDigits[b & 0xF]};
}

bool IsTimeStampText(const std::uint8_t* text, std::size_t size)
{
    if (size < kStampLength)
        return false;
    int digits = 0;
    for (std::size_t i = 0; i < 10; ++i) {
        const std::uint8_t c = text[i];
        if (IsDigit(c))
            ++digits;
        else if (c != '-' && c != '.' && c != '/')
            return false;
    }
    if (digits != 8 || (text[10] != ' ' && text[10] != 'T'))
        return false;
    for (std::size_t i = 11; i < kStampLength; ++i) {
        const bool colonPlace = i == 13 || i == 16;
        if (colonPlace ? text[i] != ':' : !IsDigit(text[i]))
            return false;
    }
    return true;
}

void ProcessFrame(TelemetryState& state, const std::uint8_t* kept, std::size_t keptSize, std::size_t length,
                  DecodeTargets targets)
{
    // A length that FrameLength cannot hold leaves it as it was; such a frame
    // is never a beacon.
    const bool countable = length <= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max());
    if (countable)
        state.FrameLength = static_cast<std::int16_t>(length);

    const std::uint8_t* text = keptSize > 0 ? kept + 1 : kept;
    const std::size_t textSize = keptSize > 0 ? keptSize - 1 : 0;

    std::string& hex = state.FrameHex;
    hex.resize(textSize * 2);
    char* digits = hex.data();
    for (std::size_t i = 0; i < textSize; ++i)
        std::memcpy(digits + 2 * i, kHexPairs.pairs[text[i]], 2);

    const std::size_t stored = textSize < kFrameBytesStored ? textSize : kFrameBytesStored;
    for (std::size_t i = 0; i < stored; ++i)
        state.FrameBytes[i + 1] = text[i];

    // The stamp test runs before the beacon test, for every frame. A stamp is
    // either text or a binary count of milliseconds; either becomes the text
    // that the beacons after it take as their receive time.
    if (IsTimeStampText(text, textSize))
        state.StampText.assign(reinterpret_cast<const char*>(text), textSize);
    else if (std::optional<std::string> stamp = BinaryStampText(kept, keptSize, length))
        state.StampText = std::move(*stamp);

    if (countable && length == kBeaconFrameLength && state.FrameBytes[17] == kComIdentifier) {
        targets.beaconTaken(state);
        targets.window().AddFrameLogLine(state.FrameLength, state.FrameHex);
        DecodeComBeacon(state, targets.window());
    }
}

}  // namespace norvane
