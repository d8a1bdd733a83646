#pragma once

#include <QIcon>
#include <QImage>

namespace norvane {

// The program's 64 x 64 picture: a satellite over the limb of the earth,
// sending. Drawn here so that no binary file needs keeping.
QImage AppIconImage();
QIcon AppIcon();

}  // namespace norvane
