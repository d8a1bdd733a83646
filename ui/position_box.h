#pragma once

#include <QString>

class QLineEdit;

namespace norvane {

// Shows `text` in the navigator's position box: in the box's own font when
// it fits, and otherwise in a narrow face at the largest size that fits, so
// that even "#10000000 / 10000000" is read whole rather than clipped.
void ShowPositionText(QLineEdit& box, const QString& text);

}  // namespace norvane
