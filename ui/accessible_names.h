#pragma once

#include <QString>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace norvane {

// What a screen reader calls a field's value box: the field's caption, with
// its unit in parentheses when it has one, as the chart is titled.
QString ValueBoxName(const QString& caption, const QString& unit);

// What a screen reader calls the chart: what it is, and the field it plots.
QString ChartName(const QString& title);

// The window's controls whose captions say nothing to a listener ("S", "B")
// or that have no caption at all.
struct UnnamedControls {
    QLineEdit* positionBox = nullptr;
    QScrollBar* navigator = nullptr;
    QCheckBox* barsBox = nullptr;
    QPushButton* snapshotButton = nullptr;
    QLineEdit* statusLine = nullptr;
    QWidget* chart = nullptr;  // until a field is plotted
};
void NameForScreenReaders(const UnnamedControls& controls);

// Screen readers treat a top-level plain widget as a pane; this exposes
// every such widget as the window it is.
void ExposeTopLevelWidgetsAsWindows();

}  // namespace norvane
