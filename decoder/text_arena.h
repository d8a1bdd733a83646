#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace norvane {

// Keeps copies of many small texts in large blocks that never move, so that
// views of them stay valid while more are added, at no more than a few bytes
// of bookkeeping per text.
class TextArena {
public:
    std::string_view keep(std::string_view text)
    {
        if (text.empty())
            return {};
        if (text.size() > kBlockSize / 4)
            return copyInto(newBlock(text.size()), text);  // a long text gets a block of its own
        if (used_ + text.size() > kBlockSize) {
            current_ = newBlock(kBlockSize);
            used_ = 0;
        }
        const std::string_view kept = copyInto(current_ + used_, text);
        used_ += text.size();
        return kept;
    }

private:
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    char* newBlock(std::size_t size)
    {
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        return blocks_.back().get();
    }
    static std::string_view copyInto(char* at, std::string_view text)
    {
        std::memcpy(at, text.data(), text.size());
        return {at, text.size()};
    }

    std::vector<std::unique_ptr<char[]>> blocks_;
    char* current_ = nullptr;
    std::size_t used_ = kBlockSize;
};

}  // namespace norvane
