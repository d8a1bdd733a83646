/*
 * Takes each control's twip rectangle at the first client size and either stretches it by the
 * extra width and height or moves it right and down by them; a client smaller than the first size
 * counts as no extra.
 */
#include "client_layout.h"

#include <algorithm>

#include "window_style.h"

namespace norvane {

GrowingPlaces PlacesForClient(QSize client)
{
    const int wider = std::max(0, client.width() - kFirstClientSize.width());
    const int taller = std::max(0, client.height() - kFirstClientSize.height());
    const QPoint right(wider, 0);
    const QPoint down(0, taller);
    GrowingPlaces places;
    places.frame1 = TwipsRect(120, 2640, 10095, 4095).adjusted(0, 0, wider, taller);
    places.chart = TwipsRect(120, 240, 9855, 3735).adjusted(0, 0, wider, taller);
    places.check1 = TwipsRect(9600, 3720, 375, 255).translated(right + down);
    places.command1 = TwipsRect(120, 6840, 495, 315).translated(down);
    // Example: a client of 789 x 487 gives wider 100 and taller 0, so text4 grows 100 pixels wide
    // in place, while text2 and the navigator move 100 pixels right.
    places.text4 = TwipsRect(720, 6840, 6855, 285).translated(down).adjusted(0, 0, wider, 0);
    // The position box reaches from the status box to the navigator (see
    // ShowPositionText).
    places.text2 = TwipsRect(7590, 6840, 1275, 285).translated(right + down);
    places.hscroll1 = TwipsRect(8880, 6840, 1335, 375).translated(right + down);
    return places;
}

}  // namespace norvane
