#pragma once

#include <QRect>

namespace norvane {

// Where a field's selector, value box and unit label stand inside Frame2.
// Field 1 has no unit label (an empty rectangle).
struct FieldPlaces {
    QRect selector;
    QRect valueBox;
    QRect unitLabel;
};

// Fields 0..23 (field 23 takes the grid's one empty cell).
FieldPlaces PanelPlaces(int field);

}  // namespace norvane
