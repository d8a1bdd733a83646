/*
 * Turns a de-escaped KISS stamp frame into UTC receive-time text, after checking its full length,
 * kept size and command byte; a time past kLastStampMilliseconds gives the empty text.
 */
#include "binary_stamp.h"

#include "utc_time.h"

namespace norvane {
namespace {

constexpr std::uint8_t kStampCommand = 0x09;
constexpr std::size_t kStampFrameLength = 9;

}  // namespace

std::optional<std::string> BinaryStampText(const std::uint8_t* frame, std::size_t keptSize, std::size_t length)
{
    if (length != kStampFrameLength || keptSize != kStampFrameLength || frame[0] != kStampCommand)
        return std::nullopt;
    std::uint64_t milliseconds = 0;
    // Bytes 1 to 8 are shifted in most significant first, so the eight bytes fill the 64-bit count
    // exactly.
    for (std::size_t i = 1; i < kStampFrameLength; ++i)
        milliseconds = (milliseconds << 8) | frame[i];
    if (milliseconds > kLastStampMilliseconds)
        return std::string();
    return UtcStampText(static_cast<std::int64_t>(milliseconds), true);
}

}  // namespace norvane
