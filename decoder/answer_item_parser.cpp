/*
 * Checks one JSON value in full and takes from an object only its string members frame, timestamp
 * and observer, without building a tree. leadingValue reads the top value. For an object, member
 * reads each key and either captures one of the three strings or passes over the value with value,
 * which follows nested containers on its own bracket stack. ReadString gives a view straight into
 * the input when a plain run reaches the closing quote; otherwise it decodes escapes and replaces
 * bad UTF-8 into a buffer kept per member. parse requires only blanks after the value, while
 * parseLeading requires a comma or a closing bracket.
 */
#include "answer_item_parser.h"

#include <cstdint>

#include "json_text_run.h"

namespace norvane {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// Only JSON's four whitespace bytes count as blanks; at stops on the first other byte or at the
// end.
void SkipBlanks(std::string_view text, std::size_t& at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the UTF-8 sequence that starts `text` (its first byte 0x80
// or above), or 0 with `bad` set to how many of its bytes fit a sequence
// before it breaks off.
std::size_t Utf8Length(std::string_view text, std::size_t& bad)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t lead = byte(0);
    std::size_t length = 0;
    // The second byte's range: narrower after some leads, which would
    // otherwise give over-long forms, surrogates or code points past U+10FFFF.
    std::uint8_t low = 0x80;
    std::uint8_t high = 0xBF;
    // C0, C1, F5 to FF and the continuation bytes 80 to BF can never lead a sequence, so they fall
    // to the last branch with bad = 1.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E0 needs a second byte of at least A0, since E0 9F BF would be U+07FF, which fits in two
        // bytes; ED stops at 9F, so the surrogates D800 to DFFF are refused.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        bad = 1;
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (i >= text.size() || byte(i) < low || byte(i) > high) {
            // bad counts the bytes that still formed a valid start, so the caller replaces them
            // with one U+FFFD and resumes at the byte that broke it. E2 82 41 gives bad = 2, one
            // U+FFFD, then 'A' is read normally; E0 80 gives bad = 1 twice, so two U+FFFD.
            bad = i;
            return 0;
        }
        // Only the second byte has a narrowed range; the third and fourth always take 80 to BF.
        low = 0x80;
        high = 0xBF;
    }
    return length;
}

void AppendCodePoint(std::uint32_t code, std::string& out)
{
    // Callers pass at most 0x10FFFF and never a lone surrogate, since Escape refuses those.
    // Example: 0xE9 gives C3 A9.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Four hexadecimal digits at `at`.
bool HexQuad(std::string_view text, std::size_t at, std::uint32_t& value)
{
    if (at + 4 > text.size())
        return false;
    value = 0;
    for (std::size_t i = at; i < at + 4; ++i) {
        const char c = text[i];
        const int digit = IsDigit(c)               ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0)
            return false;
        // Digits are read most significant first, so "00e9" gives 0xE9.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// The escape at `at` (a backslash): its character appended to `out` when
// there is one, `at` moved past it. A UTF-16 surrogate must come in a pair,
// as in every JSON reader.
bool Escape(std::string_view text, std::size_t& at, std::string* out)
{
    // A backslash as the last byte cannot start an escape.
    if (at + 1 >= text.size())
        return false;
    const char c = text[at + 1];
    static constexpr std::string_view kNamed = "\"\\/bfnrt";
    static constexpr std::string_view kMeant = "\"\\/\b\f\n\r\t";
    // The escape letter's index in kNamed picks the character at the same index in kMeant: 'n' is
    // at 5, which gives '\n'.
    if (const std::size_t named = kNamed.find(c); named != std::string_view::npos) {
        if (out)
            *out += kMeant[named];
        at += 2;
        return true;
    }
    std::uint32_t code = 0;
    // A low surrogate with no high one before it is refused, as is any letter other than the named
    // ones and u.
    if (c != 'u' || !HexQuad(text, at + 2, code) || (code >= 0xDC00 && code <= 0xDFFF))
        return false;
    at += 6;
    if (code >= 0xD800 && code <= 0xDBFF) {
        std::uint32_t low = 0;
        if (at + 1 >= text.size() || text[at] != '\\' || text[at + 1] != 'u' || !HexQuad(text, at + 2, low) ||
            low < 0xDC00 || low > 0xDFFF)
            return false;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        at += 6;
    }
    // out is null when the string is only passed over, so the escape is checked without being
    // kept.
    if (out)
        AppendCodePoint(code, *out);
    return true;
}

// The string at `at` (its opening quote): `at` moved past its closing quote
// and, when `room` is given, its text in `result`: a view of `text` when
// nothing in it needs decoding, else decoded into `room`.
bool ReadString(std::string_view text, std::size_t& at, std::string* room, std::string_view* result)
{
    // The run that JsonTextRun passes over is taken as needing no decoding; if it ends on a quote,
    // the string is returned as a view with no copy.
    std::size_t i = at + 1;
    i += JsonTextRun(text.data() + i, text.size() - i, true);
    if (i < text.size() && text[i] == '"') {
        if (result)
            *result = text.substr(at + 1, i - at - 1);
        at = i + 1;
        return true;
    }
    // The slow path starts the buffer with the plain run already passed, then appends decoded
    // bytes after it.
    if (room)
        room->assign(text.substr(at + 1, i - at - 1));
    while (i < text.size()) {
        const auto c = static_cast<std::uint8_t>(text[i]);
        if (c == '"') {
            if (result)
                *result = *room;
            at = i + 1;
            return true;
        }
        if (c == '\\') {
            if (!Escape(text, i, room))
                return false;
        } else if (c < 0x20) {
            return false;
        } else if (c < 0x80) {
            if (room)
                *room += static_cast<char>(c);
            ++i;
        } else {
            std::size_t bad = 0;
            const std::size_t length = Utf8Length(text.substr(i), bad);
            if (room)
                room->append(length ? text.substr(i, length) : kReplacement);
            i += length ? length : bad;
        }
    }
    // The text ended before the closing quote.
    return false;
}

// Passes over a number by JSON's grammar without working out its value. A leading zero stands
// alone: in "012", at stops after the 0, and the caller then meets '1' where it needs a comma or a
// bracket, so the item is malformed.
bool Number(std::string_view text, std::size_t& at)
{
    std::size_t i = at;
    const auto digits = [&] {
        const std::size_t from = i;
        while (i < text.size() && IsDigit(text[i]))
            ++i;
        return i > from;
    };
    if (i < text.size() && text[i] == '-')
        ++i;
    if (i < text.size() && text[i] == '0')
        ++i;
    else if (i >= text.size() || !IsDigit(text[i]) || !digits())
        return false;
    // A dot or exponent needs at least one digit after it, so "1." and "1e" fail.
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    at = i;
    return true;
}

// An object's key at `at` and the colon after it.
bool Key(std::string_view text, std::size_t& at, std::string* room, std::string_view* key)
{
    SkipBlanks(text, at);
    if (at >= text.size() || text[at] != '"' || !ReadString(text, at, room, key))
        return false;
    SkipBlanks(text, at);
    if (at >= text.size() || text[at] != ':')
        return false;
    ++at;
    return true;
}

}  // namespace

AnswerItemParser::Shape AnswerItemParser::parse(std::string_view item)
{
    std::size_t at = 0;
    const Shape shape = leadingValue(item, at);
    SkipBlanks(item, at);
    // Anything but blanks after the value makes the item malformed, for example a second value.
    return shape != Shape::Malformed && at == item.size() ? shape : Shape::Malformed;
}

std::size_t AnswerItemParser::parseLeading(std::string_view text, Shape& shape)
{
    std::size_t at = 0;
    shape = leadingValue(text, at);
    SkipBlanks(text, at);
    // The returned position is that of the comma or bracket. No valid item is empty, so 0 can only
    // mean failure.
    return shape != Shape::Malformed && at < text.size() && (text[at] == ',' || text[at] == ']') ? at : 0;
}

AnswerItemParser::Shape AnswerItemParser::leadingValue(std::string_view text, std::size_t& at)
{
    // The captures are cleared at every parse, so a non-object or malformed item keeps nothing
    // from the item before it.
    frame.reset();
    timestamp.reset();
    observer.reset();
    SkipBlanks(text, at);
    if (at >= text.size() || text[at] != '{')
        return value(text, at) ? Shape::OtherValue : Shape::Malformed;
    ++at;
    SkipBlanks(text, at);
    if (at < text.size() && text[at] == '}') {
        ++at;
        return Shape::Object;
    }
    for (;;) {
        if (!member(text, at))
            return Shape::Malformed;
        SkipBlanks(text, at);
        if (at < text.size() && text[at] == ',') {
            ++at;
            continue;
        }
        if (at < text.size() && text[at] == '}') {
            ++at;
            return Shape::Object;
        }
        // A trailing comma, as in {"a":1,}, fails in member, because '}' is not a key's opening
        // quote.
        return Shape::Malformed;
    }
}

bool AnswerItemParser::member(std::string_view text, std::size_t& at)
{
    std::string_view key;
    if (!Key(text, at, &keyText_, &key))
        return false;
    // Each known key has its own buffer, so a decoded frame stays valid while a later timestamp is
    // decoded.
    std::optional<std::string_view>* slot = nullptr;
    std::string* room = nullptr;
    if (key == "frame") {
        slot = &frame;
        room = &frameText_;
    } else if (key == "timestamp") {
        slot = &timestamp;
        room = &timestampText_;
    } else if (key == "observer") {
        slot = &observer;
        room = &observerText_;
    }
    if (!slot)
        return value(text, at);
    // Clearing first makes a repeated key count by its last value: if that value is not a string,
    // the member ends up nullopt.
    slot->reset();
    SkipBlanks(text, at);
    if (at < text.size() && text[at] == '"') {
        std::string_view taken;
        if (!ReadString(text, at, room, &taken))
            return false;
        *slot = taken;
        return true;
    }
    // A known key whose value is not a string is checked and passed over, and its slot stays
    // empty.
    return value(text, at);
}

// One JSON value of any kind at `at`, checked and passed over. Containers
// are followed on a stack of their own, so that no depth of nesting can
// exhaust the program's stack.
bool AnswerItemParser::value(std::string_view text, std::size_t& at)
{
    // Each call passes one whole value, so the stack always starts empty.
    open_.clear();
    for (;;) {
        SkipBlanks(text, at);
        if (at >= text.size())
            return false;
        const char c = text[at];
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            ++at;
            SkipBlanks(text, at);
            if (at >= text.size() || text[at] != close) {
                // For an object, its first key and colon are read at once, so the next turn of the
                // loop starts at that key's value.
                open_ += close;
                if (c == '{' && !Key(text, at, nullptr, nullptr))
                    return false;
                continue;
            }
            // An empty container closes at once and counts as a finished value.
            ++at;
        } else if (c == '"') {
            if (!ReadString(text, at, nullptr, nullptr))
                return false;
        } else if (c == '-' || IsDigit(c)) {
            if (!Number(text, at))
                return false;
        } else {
            const std::string_view rest = text.substr(at);
            // Literals are matched by prefix only; in "trueish", the bytes after "true" fail the
            // next check for a comma, a bracket or the end.
            const std::size_t length = rest.starts_with("true") || rest.starts_with("null") ? 4
                                       : rest.starts_with("false")                          ? 5
                                                                                            : 0;
            if (length == 0)
                return false;
            at += length;
        }
        // After a value: close what it ends, or go on to the next value.
        for (;;) {
            if (open_.empty())
                return true;
            SkipBlanks(text, at);
            if (at >= text.size())
                return false;
            // Closing brackets must match the innermost open container, so [1} fails.
            if (text[at] == open_.back()) {
                ++at;
                open_.pop_back();
                continue;
            }
            if (text[at] != ',')
                return false;
            ++at;
            // Inside an object, every comma must be followed by a key and a colon before the next
            // value.
            if (open_.back() == '}' && !Key(text, at, nullptr, nullptr))
                return false;
            break;
        }
    }
}

}  // namespace norvane
