#include "tlm_format.h"

#include <string_view>

namespace norvane {

namespace {

constexpr std::string_view kTitle = "Norvane COM Telemetry Beacon Decoder, written by Tamrel.";
constexpr std::size_t kTitleWidth = 56;
static_assert(kTitle.size() == kTitleWidth);

constexpr const char* kLineEnd = "\r\n";

}  // namespace

std::string PadRight(const std::string& text, int width)
{
    if (width <= 0 || text.size() >= static_cast<std::size_t>(width))
        return text;
    return text + std::string(static_cast<std::size_t>(width) - text.size(), ' ');
}

const std::string& TlmTitleLine()
{
    static const std::string title(kTitle);
    return title;
}

std::string TlmFieldLine(const ShownField& left, const ShownField& right)
{
    return PadRight(left.caption, 20) + PadRight(left.value, 10) + PadRight(left.unit, 10) + " |  " +
           PadRight(right.caption, 20) + PadRight(right.value, 10) + PadRight(right.unit, 8);
}

std::string TlmReport(const TelemetryState& state, const ShownFields& shown)
{
    std::string report;
    report += TlmTitleLine() + kLineEnd;
    report += std::string(kTitleWidth, '=') + kLineEnd;
    report += kLineEnd;
    for (std::int32_t n = 1; n <= state.RecordCount; ++n) {
        const TelemetryRecord& record = state.record(n);
        report += record.RxTime.view();
        report += " | ";
        report += record.AuxText;
        report += kLineEnd;
    }
    report += kLineEnd;
    for (std::size_t k = 0; k + 1 < shown.size(); k += 2)
        report += TlmFieldLine(shown[k], shown[k + 1]) + kLineEnd;
    return report;
}

}  // namespace norvane
