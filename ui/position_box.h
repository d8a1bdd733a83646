#pragma once

#include <QString>

class QLineEdit;

namespace norvane {

// The position box reaches this many pixels further right than a position
// that fits stands, into the gap before the navigator; only a long position
// uses the room.
inline constexpr int kPositionBoxSpareRight = 6;

// Shows `text` in the navigator's position box, right-aligned: in the box's
// own font, ending where it always ends, when it fits; otherwise across the
// whole box in a narrow face at the largest size that fits, so that even
// "#10000000 / 10000000" is read whole rather than clipped.
void ShowPositionText(QLineEdit& box, const QString& text);

}  // namespace norvane
