/*
 * Checks the four optional limits in a fixed order (red low, red high, yellow low, yellow high)
 * and returns the first one crossed, with strict comparisons. For example, with redHigh 50 and
 * yellowHigh 40, a value of 55 gives RedHigh at 50 and a value of 45 gives YellowHigh at 40.
 */
#include "field_limits.h"

namespace norvane {

std::optional<LimitCrossing> CrossedLimit(const FieldLimits& limits, double value)
{
    if (limits.redLow && value < *limits.redLow)
        return LimitCrossing{LimitKind::RedLow, *limits.redLow};
    if (limits.redHigh && value > *limits.redHigh)
        return LimitCrossing{LimitKind::RedHigh, *limits.redHigh};
    if (limits.yellowLow && value < *limits.yellowLow)
        return LimitCrossing{LimitKind::YellowLow, *limits.yellowLow};
    if (limits.yellowHigh && value > *limits.yellowHigh)
        return LimitCrossing{LimitKind::YellowHigh, *limits.yellowHigh};
    return std::nullopt;
}

}  // namespace norvane
