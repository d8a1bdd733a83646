/*
 * Builds the TLM report as one UTF-8 string: the title, a rule of '=' as wide as the title, a
 * blank line, one line per record with its receive time and aux text, another blank line, then the
 * shown fields two to a line in padded columns. Store texts are Latin-1 and are converted on the
 * way in. Padding counts UTF-8 characters, not bytes, so columns stay aligned when a caption or
 * value holds non-ASCII text.
 */
#include "tlm_format.h"

#include <string_view>

namespace norvane {

namespace {

constexpr std::string_view kTitle = "Norvane COM Telemetry Beacon Decoder, written by Tamrel.";
constexpr std::size_t kTitleWidth = 56;
// Keeps the width of the '=' rule equal to the title's length.
static_assert(kTitle.size() == kTitleWidth);

constexpr const char* kLineEnd = "\r\n";

// Characters of a UTF-8 text: every byte but the continuation bytes.
std::size_t CharacterCount(const std::string& text)
{
    std::size_t count = 0;
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    return count;
}

// The store's texts are Latin-1 bytes; the report is UTF-8.
void AppendLatin1AsUtf8(std::string& out, std::string_view latin1)
{
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            out += c;
        } else {
            out += static_cast<char>(0xC0 | (byte >> 6));
            out += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
}

}  // namespace

std::string PadRight(const std::string& text, int width)
{
    const std::size_t characters = CharacterCount(text);
    // A width of zero or less, or text already that wide, returns the text unchanged; nothing is
    // ever cut.
    if (width <= 0 || characters >= static_cast<std::size_t>(width))
        return text;
    return text + std::string(static_cast<std::size_t>(width) - characters, ' ');
}

const std::string& TlmTitleLine()
{
    static const std::string title(kTitle);
    return title;
}

std::string TlmFieldLine(const ShownField& left, const ShownField& right)
{
    // Column widths are 20, 10 and 10 on the left and 20, 10 and 8 on the right; an overlong entry
    // pushes every later column to the right.
    return PadRight(left.caption, 20) + PadRight(left.value, 10) + PadRight(left.unit, 10) + " |  " +
           PadRight(right.caption, 20) + PadRight(right.value, 10) + PadRight(right.unit, 8);
}

std::string TlmReport(const TelemetryState& state, const ShownFields& shown)
{
    std::string report;
    report += TlmTitleLine() + kLineEnd;
    report += std::string(kTitleWidth, '=') + kLineEnd;
    report += kLineEnd;
    // Records are numbered from 1 to RecordCount; an empty store leaves only the title, the rule,
    // the blank lines and the fields.
    for (std::int32_t n = 1; n <= state.RecordCount; ++n) {
        const TelemetryRecord& record = state.record(n);
        AppendLatin1AsUtf8(report, record.RxTime.view());
        report += " | ";
        AppendLatin1AsUtf8(report, record.AuxText);
        report += kLineEnd;
    }
    report += kLineEnd;
    // Fields go out as pairs (0,1), (2,3) and so on; the loop stops before any field that has no
    // partner.
    for (std::size_t k = 0; k + 1 < shown.size(); k += 2)
        report += TlmFieldLine(shown[k], shown[k + 1]) + kLineEnd;
    return report;
}

}  // namespace norvane
