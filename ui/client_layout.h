#pragma once

#include <QRect>
#include <QSize>

namespace norvane {

// The client area's first and smallest size, 10335 x 7305 twips.
inline constexpr QSize kFirstClientSize(689, 487);

// Where the controls that follow the window's size stand in a client area of
// `client`. The chart frame takes all the room beyond the first size, the
// bottom line keeps to the bottom edge with the navigator at the right; the
// field panel and the header line stay where they are. At the first size
// every place is the one the window was laid out with.
struct GrowingPlaces {
    QRect frame1;
    QRect chart;     // inside frame1
    QRect check1;    // inside frame1, over the chart's lower right corner
    QRect command1;
    QRect text4;
    QRect text2;
    QRect hscroll1;
};
GrowingPlaces PlacesForClient(QSize client);

}  // namespace norvane
