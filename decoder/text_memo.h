#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace norvane {

// The texts of recently written values, found by the value's bits. Telemetry
// repeats itself (a reading takes few distinct values over a pass), and a
// value met before costs a table lookup instead of a conversion to text.
// Direct-mapped: a value pushes out the one before it in its entry.
class TextMemo {
public:
    static constexpr std::size_t kLongestKept = 23;

    TextMemo() : entries_(std::size_t{1} << kIndexBits, Entry{kEmpty, 0, {}}) {}

    // Writes the text of a finite `value` at `out`, which has room for at
    // least kLongestKept + 1 characters and for whatever `make` writes;
    // `make(out)` writes the text when it is not remembered and returns its end.
    template <typename Make>
    char* write(char* out, double value, Make&& make)
    {
        const auto bits = std::bit_cast<std::uint64_t>(value);
        Entry& entry = entries_[(bits * 0x9E3779B97F4A7C15u) >> (64 - kIndexBits)];
        if (entry.bits == bits) {
            std::memcpy(out, entry.text, sizeof entry.text);
            return out + entry.size;
        }
        char* end = make(out);
        const auto size = static_cast<std::size_t>(end - out);
        if (size <= sizeof entry.text) {
            entry.bits = bits;
            entry.size = static_cast<std::uint8_t>(size);
            std::memcpy(entry.text, out, size);
        }
        return end;
    }

private:
    // A NaN: the callers keep only finite values, so it never matches.
    static constexpr std::uint64_t kEmpty = 0x7FF8DEADBEEF0000u;
    static constexpr int kIndexBits = 10;

    struct Entry {
        std::uint64_t bits;
        std::uint8_t size;
        char text[kLongestKept];
    };

    std::vector<Entry> entries_;
};

}  // namespace norvane
