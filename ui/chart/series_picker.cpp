/*
 * Filters events on the field selectors, turning Ctrl with a left click or Ctrl+Space into
 * seriesToggled with the selector's index as the field. It swallows those events so the button
 * does not act on them; everything else passes on to the button.
 */
#include "series_picker.h"

#include <algorithm>

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>

namespace norvane {

SeriesPicker::SeriesPicker(const std::vector<QAbstractButton*>& selectors, QObject* parent)
    : QObject(parent), selectors_(selectors)
{
    for (QAbstractButton* selector : selectors_)
        if (selector)
            selector->installEventFilter(this);
}

bool SeriesPicker::eventFilter(QObject* watched, QEvent* event)
{
    // A null selector never matches, since no filter is installed on it.
    const auto found = std::find(selectors_.begin(), selectors_.end(), watched);
    if (found == selectors_.end())
        return false;
    const int field = static_cast<int>(found - selectors_.begin());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // A plain click, or any other button, goes on to the selector and chooses the field.
        if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier))
            return false;
        // The press and the release are both kept from the button, which
        // would otherwise choose the field; the release over it toggles.
        if (event->type() == QEvent::MouseButtonRelease && (*found)->rect().contains(mouse->position().toPoint()))
            emit seriesToggled(field);
        return true;
    }
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad flag is ignored, but any modifier beside Ctrl leaves the key to the button.
        if (key->key() != Qt::Key_Space || (key->modifiers() & ~Qt::KeypadModifier) != Qt::ControlModifier)
            return false;
        // A held key toggles once, not at every repeat.
        if (!key->isAutoRepeat())
            emit seriesToggled(field);
        return true;
    }
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The release is kept from the button as well, so it sees neither half of Ctrl+Space.
        return key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier);
    }
    default:
        return false;
    }
}

}  // namespace norvane
