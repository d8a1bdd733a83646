#pragma once

#include <optional>

#include <QObject>

class QScrollBar;
class QWidget;

namespace norvane {

// Steps through the records from the keyboard wherever the focus is in
// `window`: Ctrl+Left and Ctrl+Right one record, Page Up and Page Down ten,
// Ctrl+Home and Ctrl+End the first and the last. The keys move `navigator`
// as a user would, so the panel follows, and tell where they went. Plain arrows are left to the
// focused control.
class RecordKeys : public QObject {
    Q_OBJECT
public:
    RecordKeys(QWidget* window, QScrollBar* navigator);

    // The navigator position a key leads to from `position` within
    // first..last; no value for any other key.
    static std::optional<int> Step(int key, Qt::KeyboardModifiers modifiers, int position, int first, int last);

signals:
    // A key moved the navigator to `record`.
    void moved(int record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* window_;
    QScrollBar* navigator_;
};

}  // namespace norvane
