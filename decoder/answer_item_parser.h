#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norvane {

// Parses one item of a saved answer: a JSON value, checked in full, of which
// only the string members "frame", "timestamp" and "observer" of an object
// are taken. Bytes of a string that are not UTF-8 do not make the item
// malformed: each bad sequence becomes U+FFFD, as a station's name typed in
// another encoding should not cost its frame.
class AnswerItemParser {
public:
    enum class Shape { Object, OtherValue, Malformed };

    // Parses `item`, blanks around it allowed. The texts below are those of
    // the item last parsed as an object, valid until the next parse and while
    // `item` is; a member that is missing or no string is nullopt (of members
    // named twice, the last counts).
    Shape parse(std::string_view item);

    // Parses the item at the start of `text`, which goes on after it: the
    // length of the item with the blanks after it when a comma or a closing
    // bracket follows them, else 0 (the item is not whole in `text`, or not
    // well formed). The texts below are then set as by parse().
    std::size_t parseLeading(std::string_view text, Shape& shape);

    std::optional<std::string_view> frame;
    std::optional<std::string_view> timestamp;
    std::optional<std::string_view> observer;

private:
    Shape leadingValue(std::string_view text, std::size_t& at);
    bool member(std::string_view text, std::size_t& at);
    bool value(std::string_view text, std::size_t& at);

    // Room for the texts that had to be decoded: escapes or bad bytes.
    std::string frameText_;
    std::string timestampText_;
    std::string observerText_;
    std::string keyText_;
    std::string open_;  // the closing brackets of the containers open, innermost last
};

}  // namespace norvane
