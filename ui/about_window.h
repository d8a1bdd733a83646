#pragma once

class QWidget;

namespace norvane {

// Shows the About window without blocking and without an owner: one
// instance, brought to the front when shown again, built afresh once closed.
void ShowInfoWindow();

}  // namespace norvane
