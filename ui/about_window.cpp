#include "about_window.h"

namespace norvane {

void ShowInfoWindow()
{
    // Placeholder until the About window is built.
}

}  // namespace norvane
