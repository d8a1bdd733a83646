#pragma once

#include <vector>

#include <QObject>

class QAbstractButton;

namespace norvane {

// Ctrl with a click (or with the space bar) on a field's selector asks for
// the field to be added to the chart or taken away, without choosing it: the
// selector keeps its state and the plain click keeps its meaning.
class SeriesPicker : public QObject {
    Q_OBJECT
public:
    // selectors[i] is the selector of field i.
    SeriesPicker(const std::vector<QAbstractButton*>& selectors, QObject* parent = nullptr);

signals:
    void seriesToggled(int field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QAbstractButton*> selectors_;
};

}  // namespace norvane
