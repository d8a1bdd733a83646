#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <string_view>

namespace norvane {

// A text of at most Capacity bytes kept inside its owner. A record's link
// path and receive time are never longer, and a million records then need no
// allocation of their own for them. Longer assignments keep the first
// Capacity bytes.
template <std::size_t Capacity>
class ShortText {
    static_assert(Capacity < 256);

public:
    ShortText() = default;

    ShortText& operator=(std::string_view text)
    {
        size_ = static_cast<std::uint8_t>(text.size() < Capacity ? text.size() : Capacity);
        std::memcpy(bytes_.data(), text.data(), size_);
        return *this;
    }

    std::string_view view() const { return {bytes_.data(), size_}; }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(view()); }

    const char* data() const { return bytes_.data(); }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    char operator[](std::size_t i) const { return bytes_[i]; }

    friend bool operator==(const ShortText& a, const ShortText& b) { return a.view() == b.view(); }
    friend bool operator==(const ShortText& a, std::string_view b) { return a.view() == b; }
    friend std::ostream& operator<<(std::ostream& out, const ShortText& text) { return out << text.view(); }

private:
    std::array<char, Capacity> bytes_{};
    std::uint8_t size_ = 0;
};

}  // namespace norvane
