#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace norvane {

// The length of the run at `text` of bytes that need no second look inside a
// JSON string: no quote, no backslash and, when `plainOnly`, no control
// character and nothing beyond ASCII either. Eight bytes are looked at in one
// step, as the frames' digits make up most of an answer.
inline std::size_t JsonTextRun(const char* text, std::size_t size, bool plainOnly)
{
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text + i, 8);
        std::uint64_t stop = hasZero(word ^ (kOnes * '"')) | hasZero(word ^ (kOnes * '\\'));
        if (plainOnly)
            stop |= ((word - kOnes * 0x20) & ~word & kHighs) | (word & kHighs);
        // The lowest byte flagged is a true one: a false flag only ever
        // follows a true one, carried up from it.
        if (stop)
            return i + static_cast<std::size_t>(std::countr_zero(stop)) / 8;
    }
    for (; i < size; ++i) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c == '"' || c == '\\' || (plainOnly && (c < 0x20 || c >= 0x80)))
            break;
    }
    return i;
}

}  // namespace norvane
