/*
 * Passes over the blanks and an optional UTF-8 byte-order mark before an answer array's opening
 * bracket, then gives the text of an item still open when the input ends. The mark is followed
 * byte by byte across pieces through markBytes_ and seenBytes_.
 */
#include "answer_item_scanner.h"

namespace norvane {

namespace {
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
}

std::size_t AnswerItemScanner::skipToArray(std::string_view piece)
{
    for (std::size_t i = 0; i < piece.size(); ++i) {
        const char c = piece[i];
        // The mark counts only as the input's first bytes, and only whole.
        if (markBytes_ == seenBytes_ && markBytes_ < kUtf8Mark.size() && c == kUtf8Mark[markBytes_]) {
            ++markBytes_;
            ++seenBytes_;
            continue;
        }
        // A mark begun but broken off, such as EF BB followed by '[', makes the input no array. A
        // mark after blanks fails too, because seenBytes_ has moved past markBytes_.
        if (markBytes_ > 0 && markBytes_ < kUtf8Mark.size()) {
            stage_ = Stage::NotAnArray;
            return piece.size();
        }
        ++seenBytes_;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        stage_ = c == '[' ? Stage::Items : Stage::NotAnArray;
        // Items begin just after the bracket.
        return i + 1;
    }
    return piece.size();
}

std::string_view AnswerItemScanner::unfinishedItem() const
{
    // Nothing is given outside the items, for an item that was too long, or for blanks alone.
    if (stage_ != Stage::Items || tooLong_ || carry_.find_first_not_of(" \t\r\n") == std::string::npos)
        return {};
    return carry_;
}

}  // namespace norvane
