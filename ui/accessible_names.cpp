/*
 * Gives screen-reader names to controls whose captions say nothing, and installs an accessibility
 * factory that reports top-level plain widgets as windows.
 */
#include "accessible_names.h"

#include <QAccessibleWidget>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "ui/panel_text.h"

namespace norvane {

QString ValueBoxName(const QString& caption, const QString& unit) { return ChartTitle(caption, unit); }

QString ChartName(const QString& title)
{
    // An empty title, as passed before any field is plotted, gives the generic name.
    return title.isEmpty() ? QStringLiteral("History chart") : QStringLiteral("History chart of ") + title;
}

// Every pointer in controls is dereferenced unchecked, so all must be set.
void NameForScreenReaders(const UnnamedControls& controls)
{
    controls.positionBox->setAccessibleName(QStringLiteral("Record position"));
    controls.navigator->setAccessibleName(QStringLiteral("Record navigator"));
    controls.barsBox->setAccessibleName(QStringLiteral("Bar chart"));
    controls.snapshotButton->setAccessibleName(QStringLiteral("Save window snapshot"));
    controls.statusLine->setAccessibleName(QStringLiteral("Status"));
    controls.chart->setAccessibleName(ChartName(QString()));
}

namespace {

QAccessibleInterface* TopLevelWidgetAsWindow(const QString& className, QObject* object)
{
    // The factory is consulted for objects Qt looks up; returning null lets Qt fall back to its
    // usual interface.
    if (className != QLatin1String("QWidget") || !object || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    if (!widget->isWindow())
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

}  // namespace

void ExposeTopLevelWidgetsAsWindows()
{
    // The static's initialiser runs once, so repeated calls never install the factory twice.
    static const bool installed = [] {
        QAccessible::installFactory(TopLevelWidgetAsWindow);
        return true;
    }();
    (void)installed;
}

}  // namespace norvane
