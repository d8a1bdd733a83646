#include "record_keys.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

namespace norvane {

namespace {

constexpr int kPage = 10;
// Far beyond any store: clamped to the first or the last record.
constexpr int kToEnd = 1 << 30;

}  // namespace

RecordKeys::RecordKeys(QWidget* window, QScrollBar* navigator)
    : QObject(window), window_(window), navigator_(navigator)
{
    // A keyboard user reaches the navigator with Tab like any control.
    navigator_->setFocusPolicy(Qt::StrongFocus);
    // The application sees a key before the focused control does, so a
    // value box or selector cannot take these keys for its own.
    qApp->installEventFilter(this);
}

std::optional<int> RecordKeys::Step(int key, Qt::KeyboardModifiers modifiers, int position, int first, int last)
{
    struct Binding {
        int key;
        Qt::KeyboardModifiers modifiers;
        int step;
    };
    static const Binding bindings[] = {
        {Qt::Key_Left, Qt::ControlModifier, -1},      {Qt::Key_Right, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::NoModifier, -kPage},     {Qt::Key_PageDown, Qt::NoModifier, kPage},
        {Qt::Key_Home, Qt::ControlModifier, -kToEnd}, {Qt::Key_End, Qt::ControlModifier, kToEnd},
    };
    modifiers &= ~Qt::KeypadModifier;
    for (const Binding& binding : bindings)
        if (binding.key == key && binding.modifiers == modifiers)
            return static_cast<int>(std::clamp<long long>(static_cast<long long>(position) + binding.step, first,
                                                          std::max(first, last)));
    return std::nullopt;
}

bool RecordKeys::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != window_)
        return false;
    const auto* key = static_cast<QKeyEvent*>(event);
    std::optional<int> target =
        Step(key->key(), key->modifiers(), navigator_->value(), navigator_->minimum(), navigator_->maximum());
    // A horizontal scroll bar of this toolkit leaves Left and Right unused;
    // on the navigator they step one record, as its arrows do.
    if (!target && watched == navigator_ && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        target = Step(key->key(), Qt::ControlModifier, navigator_->value(), navigator_->minimum(),
                      navigator_->maximum());
    if (!target)
        return false;
    navigator_->setValue(*target);
    emit moved(navigator_->value());
    return true;
}

}  // namespace norvane
