/*
 * Gives each panel field the rectangles of its selector, value box and unit label: the field's
 * cell in a fixed eight-row, three-column grid supplies the top and the column's left edges, and
 * shared sizes complete them.
 */
#include "panel_layout.h"

#include <array>

#include "window_style.h"

namespace norvane {
namespace {

struct Column {
    int selectorLeft;
    int valueLeft;
    int unitLeft;
};

// Left edges per column; field 7 sits in row 3, column 2, so its selector starts at 3480, value
// box at 5400 and unit label at 6240, each with top 240 * 3 = 720.
constexpr std::array<Column, 3> kColumns{{{120, 2040, 2880}, {3480, 5400, 6240}, {6840, 8760, 9600}}};

// kGrid[row][column] is the field in that cell, rows 1..8 from the top.
constexpr int kGrid[8][3] = {
    {0, 2, 1},   {3, 4, 23},  {6, 7, 5},    {9, 10, 8},
    {12, 13, 11}, {15, 16, 14}, {17, 18, 19}, {20, 21, 22},
};

constexpr int kRowStep = 240;
constexpr int kSelectorWidth = 1815, kValueWidth = 735, kUnitWidth = 375;
constexpr int kSelectorHeight = 255, kValueHeight = 285, kUnitHeight = 255;

// The timestamp needs room for a date and a time of day.
constexpr int kTimestampField = 1;
constexpr int kTimestampSelectorWidth = 1215, kTimestampValueLeft = 8160, kTimestampValueWidth = 1695;

}  // namespace

FieldPlaces PanelPlaces(int field)
{
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 3; ++col) {
            if (kGrid[row][col] != field)
                continue;
            const int top = kRowStep * (row + 1);
            const Column& c = kColumns[static_cast<std::size_t>(col)];
            // Field 1, in row 1, column 3, gets a shorter selector at 6840 and a wide value box at
            // 8160, and no unit label.
            if (field == kTimestampField)
                return {TwipsRect(c.selectorLeft, top, kTimestampSelectorWidth, kSelectorHeight),
                        TwipsRect(kTimestampValueLeft, top, kTimestampValueWidth, kValueHeight), QRect()};
            return {TwipsRect(c.selectorLeft, top, kSelectorWidth, kSelectorHeight),
                    TwipsRect(c.valueLeft, top, kValueWidth, kValueHeight),
                    TwipsRect(c.unitLeft, top, kUnitWidth, kUnitHeight)};
        }
    }
    // A field absent from the grid, such as 24 or -1, gets three empty rectangles.
    return {};
}

}  // namespace norvane
