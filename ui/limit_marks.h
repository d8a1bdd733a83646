#pragma once

#include <optional>

#include <QColor>
#include <QLocale>
#include <QString>

#include "decoder/field_limits.h"

class QLineEdit;

namespace norvane {

// Text colours of a value beyond a limit: dark enough to read on the plain
// value box and on the selected field's yellow alike.
inline const QColor kYellowLimitText(168, 92, 0);  // amber
inline const QColor kRedLimitText(192, 0, 0);

inline const QColor& LimitColour(LimitKind kind) { return IsRed(kind) ? kRedLimitText : kYellowLimitText; }

// Names the limit a value lies beyond, for example "above the red high limit
// 60 C": the limit in the user's number text, then the unit if any.
QString LimitText(const LimitCrossing& crossing, const QString& unit, const QLocale& locale);

// Colours the text of a value box by the limit its value lies beyond and
// names that limit in its tooltip and to screen readers; within the limits
// the box shows as it would without any. Its background, which marks the
// selected field, is left alone.
void MarkValueBox(QLineEdit& box, const std::optional<LimitCrossing>& crossing, const QString& unit,
                  const QLocale& locale);

}  // namespace norvane
