#pragma once

#include <array>
#include <optional>

#include "decoder/telemetry_state.h"

namespace norvane {

// The limits of one field's normal range. A value beyond a yellow limit wants
// a look, one beyond a red limit wants action; any limit may be missing.
struct FieldLimits {
    std::optional<double> redLow;
    std::optional<double> yellowLow;
    std::optional<double> yellowHigh;
    std::optional<double> redHigh;

    bool any() const { return redLow || yellowLow || yellowHigh || redHigh; }
};

// Limits per field index; a field without a line in the file has none.
using LimitsTable = std::array<FieldLimits, kBeaconFields>;

enum class LimitKind { RedLow, YellowLow, YellowHigh, RedHigh };

inline bool IsRed(LimitKind kind) { return kind == LimitKind::RedLow || kind == LimitKind::RedHigh; }
inline bool IsLow(LimitKind kind) { return kind == LimitKind::RedLow || kind == LimitKind::YellowLow; }

struct LimitCrossing {
    LimitKind kind;
    double limit;

    bool operator==(const LimitCrossing&) const = default;
};

// The limit that `value` lies beyond, a red one before a yellow one; nothing
// within the limits. A value equal to a limit still lies within it.
std::optional<LimitCrossing> CrossedLimit(const FieldLimits& limits, double value);

}  // namespace norvane
