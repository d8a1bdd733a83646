// The chart and the keyboard within the main window: a click on a row shows
// its record, keys step through records wherever the focus is, and every
// control has a name a screen reader can speak.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include "tests/ui/chart/chart_fixture.h"
#include "ui/about_window.h"
#include "ui/chart/chart_explorer.h"
#include "ui/chart/history_chart.h"
#include "window_fixture.h"

namespace norvane {
namespace {

using namespace norvane::testing;

constexpr int kActiveComField = 3;

// A shown window over `count` records in which record n has Reboots = n, as
// the reader leaves it after a file: field 3 selected, the navigator refreshed.
class ChartInWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.state.Records.resize(kRecords);
        for (int n = 1; n <= kRecords; ++n) {
            TelemetryRecord& r = w.state.Records[static_cast<std::size_t>(n - 1)];
            r.Values[kRebootsField] = n;
            r.Values[kActiveComField] = 1 + n % 3;
            r.RxTime = "2017-07-11 12:" + std::to_string(10 + n / 60) + ":" + std::to_string(10 + n % 50);
        }
        w.state.RecordCount = kRecords;
        w.window->show();
        QApplication::setActiveWindow(w.window.get());
        w.window->SelectField(kActiveComField);
        w.window->RefreshNavigator();
    }

    template <typename T>
    T* Find(const QString& name) const
    {
        return w.window->findChild<T*>(name);
    }
    HistoryChart* Chart() const { return Find<HistoryChart>("MSChart1"); }
    QString Position() const { return Find<QLineEdit>("Text2")->text(); }
    int MarkedRecord() const
    {
        const auto* marker = w.window->chartExplorer().marker();
        return marker->visible() ? static_cast<int>(marker->point1->coords().x()) : 0;
    }
    static QString Name(QObject* object)
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
        return accessible ? accessible->text(QAccessible::Name) : QStringLiteral("<none>");
    }

    static constexpr int kRecords = 200;
    WindowUnderTest w;
};

TEST_F(ChartInWindow, AClickOnARowShowsItsRecordAndTheMarkerFollowsTheNavigator)
{
    EXPECT_EQ(MarkedRecord(), 1) << "after a load the marker stands on the record shown";
    Click(Chart(), RowPixel(*Chart(), 120));
    EXPECT_EQ(Position(), "#120 / 200");
    EXPECT_EQ(w.window->fieldValueText(kRebootsField), "120");
    EXPECT_EQ(Find<QLabel>("Label3")->text(), QString::fromLatin1(w.state.record(120).RxTime.view().data(), 19));
    EXPECT_EQ(MarkedRecord(), 120);
    EXPECT_EQ(w.state.SelectedField, kActiveComField) << "the field stays selected";

    Find<QScrollBar>("HScroll1")->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(MarkedRecord(), 121);

    // Zoomed in, a click still reaches the row under the pointer.
    Wheel(Chart(), RowPixel(*Chart(), 30), 8);
    Click(Chart(), RowPixel(*Chart(), 33));
    EXPECT_EQ(Position(), "#33 / 200");
    EXPECT_EQ(MarkedRecord(), 33);
}

TEST_F(ChartInWindow, KeysStepThroughRecordsWhereverTheFocusIs)
{
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        const char* position;
    };
    const Step steps[] = {
        {Qt::Key_End, Qt::ControlModifier, "#200 / 200"},  {Qt::Key_Right, Qt::ControlModifier, "#200 / 200"},
        {Qt::Key_PageDown, Qt::NoModifier, "#200 / 200"},  {Qt::Key_PageUp, Qt::NoModifier, "#190 / 200"},
        {Qt::Key_Left, Qt::ControlModifier, "#189 / 200"}, {Qt::Key_Home, Qt::ControlModifier, "#1 / 200"},
        {Qt::Key_Left, Qt::ControlModifier, "#1 / 200"},   {Qt::Key_PageUp, Qt::NoModifier, "#1 / 200"},
        {Qt::Key_PageDown, Qt::NoModifier, "#11 / 200"},   {Qt::Key_Right, Qt::ControlModifier, "#12 / 200"},
        {Qt::Key_PageDown, Qt::KeypadModifier, "#22 / 200"},
    };
    const char* focusable[] = {"Text1_5", "Option1_3", "HScroll1", "MSChart1", "Text2", "Check1"};
    for (const char* name : focusable) {
        SCOPED_TRACE(name);
        QWidget* focused = Find<QWidget>(name);
        ASSERT_NE(focused, nullptr);
        focused->setFocus();
        for (const Step& step : steps) {
            QTest::keyClick(focused, static_cast<Qt::Key>(step.key), step.modifiers);
            ASSERT_EQ(Position(), step.position) << "after key " << step.key;
        }
        EXPECT_EQ(w.window->fieldValueText(kRebootsField), "22");
        EXPECT_EQ(MarkedRecord(), 22);
        EXPECT_EQ(w.state.SelectedField, kActiveComField);
        EXPECT_TRUE(Find<QRadioButton>("Option1_3")->isChecked());
        QTest::keyClick(focused, Qt::Key_Home, Qt::ControlModifier);
    }
}

TEST_F(ChartInWindow, PlainArrowsKeepTheirMeaningOnTheFocusedControl)
{
    QScrollBar* navigator = Find<QScrollBar>("HScroll1");
    EXPECT_EQ(navigator->focusPolicy(), Qt::StrongFocus) << "reached with Tab";
    navigator->setFocus();
    QTest::keyClick(navigator, Qt::Key_Right);
    EXPECT_EQ(Position(), "#2 / 200") << "the navigator moves one record";
    QTest::keyClick(navigator, Qt::Key_Left);
    QTest::keyClick(navigator, Qt::Key_Left);
    EXPECT_EQ(Position(), "#1 / 200");
    QTest::keyClick(navigator, Qt::Key_Right);

    QRadioButton* selector = Find<QRadioButton>("Option1_3");
    selector->setFocus();
    QTest::keyClick(selector, Qt::Key_Down);
    EXPECT_NE(w.state.SelectedField, kActiveComField) << "the selectors move between fields";
    EXPECT_EQ(Position(), "#2 / 200") << "and leave the record alone";
}

TEST_F(ChartInWindow, KeysOnAnEmptyStoreMoveNothing)
{
    w.state.RecordCount = 0;
    w.window->RefreshNavigator();
    QWidget* focused = Find<QWidget>("Text1_5");
    focused->setFocus();
    for (int key : {Qt::Key_End, Qt::Key_Right, Qt::Key_Home})
        QTest::keyClick(focused, static_cast<Qt::Key>(key), Qt::ControlModifier);
    QTest::keyClick(focused, Qt::Key_PageDown);
    EXPECT_EQ(Find<QScrollBar>("HScroll1")->value(), 1);
}

TEST_F(ChartInWindow, EveryControlHasANameAScreenReaderCanSpeak)
{
    for (int i = 0; i < kBeaconFields; ++i) {
        SCOPED_TRACE(i);
        const QString caption = w.window->fieldCaption(i);
        const QString unit = w.window->fieldUnit(i);
        ASSERT_FALSE(caption.isEmpty());
        EXPECT_EQ(Name(Find<QLineEdit>(QStringLiteral("Text1_%1").arg(i))),
                  unit.isEmpty() ? caption : caption + " (" + unit + ")");
        EXPECT_EQ(Name(Find<QRadioButton>(QStringLiteral("Option1_%1").arg(i))), caption);
    }
    EXPECT_EQ(Name(Find<QLineEdit>("Text1_6")), "TX Power refl (dBm)");
    EXPECT_EQ(Name(Find<QLineEdit>("Text2")), "Record position");
    EXPECT_EQ(Name(Find<QScrollBar>("HScroll1")), "Record navigator");
    EXPECT_EQ(Name(Find<QCheckBox>("Check1")), "Bar chart");
    EXPECT_EQ(Name(Find<QPushButton>("Command1")), "Save window snapshot");
    EXPECT_EQ(Name(Find<QLineEdit>("Text4")), "Status");
    EXPECT_EQ(Name(Chart()), "History chart of Active COM");
    w.window->SelectField(6);
    EXPECT_EQ(Name(Chart()), "History chart of TX Power refl (dBm)");

    ShowInfoWindow();
    QWidget* info = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "Info")
            info = top;
    ASSERT_NE(info, nullptr);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(info);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Window);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Info");
    info->close();
}

TEST_F(ChartInWindow, SavingTheChartReportsInTheStatusLine)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("season.svg");
    w.window->chartExplorer().setSavePathChooser([&](QWidget*, const QString&) { return path; });
    w.window->chartExplorer().contextMenu()->findChild<QAction*>("SaveChartAs")->trigger();
    EXPECT_EQ(Find<QLineEdit>("Text4")->text(), path + " has been written");
}

}  // namespace
}  // namespace norvane
