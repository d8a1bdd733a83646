#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json_text_run.h"

namespace norvane {

namespace answer_scan {
constexpr std::array<bool, 256> ByteTable(std::string_view bytes)
{
    std::array<bool, 256> table{};
    for (char c : bytes)
        table[static_cast<std::uint8_t>(c)] = true;
    return table;
}
}  // namespace answer_scan

// Finds the items of a JSON array as its bytes arrive, piece by piece,
// without parsing them: an item ends at a comma or at the closing bracket
// that stand outside every string and bracket of the item itself. Each item's
// text is then handed out whole, to be parsed on its own; so a large answer
// is never in memory at once, and one cut short still gives the items before
// the cut. A broken item never hides the items after it once its brackets
// are balanced again.
class AnswerItemScanner {
public:
    // Longer than any item of a real answer by far: an item this long is
    // handed out as the empty text, its bytes not kept, so that a file that
    // only starts like an answer cannot fill the memory.
    static constexpr std::size_t kLongestItem = std::size_t{4} << 20;

    // Calls onItem(text) for every item that ends within `piece`, in order;
    // the text is valid during the call only. Items of blanks alone (as in
    // "[ ]") are not handed out. Bytes after the closing bracket are ignored.
    //
    // Where an item begins within the piece, takeWhole(rest) is offered the
    // piece from there first (no more than kLongestItem and one byte of it):
    // it returns how many bytes it took as the whole item, up to the comma or
    // closing bracket after it, or 0 to leave the item to onItem. Parsing an
    // item as it is found spares the scanner a pass over it.
    template <typename OnItem, typename TakeWhole>
    void feed(std::string_view piece, OnItem&& onItem, TakeWhole&& takeWhole);

    // Whether the array's opening bracket was met, after nothing but blanks
    // and a byte-order mark.
    bool inArray() const { return stage_ == Stage::Items || stage_ == Stage::Closed; }

    // Whether the array's closing bracket was met.
    bool closed() const { return stage_ == Stage::Closed; }

    // At the end of the input: the text of an item begun but not ended by a
    // comma or the closing bracket, or the empty text (also for an item
    // longer than kLongestItem).
    std::string_view unfinishedItem() const;

    // Whether that item ends outside every string and bracket it opened, so
    // that it may be whole (the input ended just after it).
    bool unfinishedItemMayBeWhole() const { return !inString_ && depth_ == 0; }

private:
    enum class Stage { BeforeArray, Items, Closed, NotAnArray };

    // The first byte of `piece` after the blanks and byte-order mark before
    // the opening bracket, or its size when they reach to its end.
    std::size_t skipToArray(std::string_view piece);

    // The bytes that end a run between strings the scanner can pass over.
    static constexpr std::array<bool, 256> kStructure = answer_scan::ByteTable("\"{}[],");

    Stage stage_ = Stage::BeforeArray;
    std::size_t seenBytes_ = 0;  // before the opening bracket
    std::size_t markBytes_ = 0;  // of them, of the byte-order mark
    std::size_t depth_ = 0;
    bool inString_ = false;
    bool escaped_ = false;
    bool tooLong_ = false;  // the item begun is longer than kLongestItem
    std::string carry_;  // the item begun in earlier pieces
};

// ---------------------------------------------------------------------------

template <typename OnItem, typename TakeWhole>
void AnswerItemScanner::feed(std::string_view piece, OnItem&& onItem, TakeWhole&& takeWhole)
{
    std::size_t i = 0;
    if (stage_ == Stage::BeforeArray)
        i = skipToArray(piece);
    if (stage_ != Stage::Items)
        return;
    const std::size_t size = piece.size();
    std::size_t itemStart = i;
    const auto handOut = [&](std::size_t end) {
        std::string_view text = piece.substr(itemStart, end - itemStart);
        if (tooLong_ || carry_.size() + text.size() > kLongestItem) {
            onItem(std::string_view());
        } else {
            if (!carry_.empty()) {
                carry_.append(text);
                text = carry_;
            }
            if (text.find_first_not_of(" \t\r\n") != std::string_view::npos)
                onItem(text);
        }
        carry_.clear();
        tooLong_ = false;
        itemStart = end + 1;
    };
    // The bytes taken whole end just before a comma or the closing bracket,
    // which then end an item of nothing, handed out to no one.
    const auto offerWhole = [&] {
        i = itemStart + takeWhole(piece.substr(itemStart, kLongestItem + 1));
        itemStart = i;
    };
    // Nothing of the item begun was kept yet: it begins here.
    if (i < size && carry_.empty() && !tooLong_)
        offerWhole();
    while (i < size) {
        if (inString_) {
            if (escaped_) {
                escaped_ = false;
                ++i;
            }
            i += JsonTextRun(piece.data() + i, size - i, false);
            if (i == size)
                break;
            if (piece[i] == '\\')
                escaped_ = true;
            else
                inString_ = false;
            ++i;
            continue;
        }
        while (i < size && !kStructure[static_cast<std::uint8_t>(piece[i])])
            ++i;
        if (i == size)
            break;
        switch (piece[i]) {
        case '"':
            inString_ = true;
            break;
        case '{':
        case '[':
            ++depth_;
            break;
        case '}':
            // A stray closing brace belongs to a broken item, not to the array.
            if (depth_ > 0)
                --depth_;
            break;
        case ']':
            if (depth_ > 0) {
                --depth_;
                break;
            }
            handOut(i);
            stage_ = Stage::Closed;
            return;
        case ',':
            if (depth_ == 0) {
                handOut(i);
                ++i;
                offerWhole();
                continue;
            }
            break;
        }
        ++i;
    }
    if (!tooLong_ && carry_.size() + (size - itemStart) > kLongestItem) {
        tooLong_ = true;
        std::string().swap(carry_);
    }
    if (!tooLong_)
        carry_.append(piece.substr(itemStart));
}

}  // namespace norvane
