#include <gtest/gtest.h>

#include <fstream>

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScrollBar>

#include "ui/panel_text.h"
#include "ui/position_box.h"
#include "ui/window_style.h"
#include "window_fixture.h"

namespace norvane {
namespace {

using testing::ScopedLocale;
using testing::WindowUnderTest;

const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);
const QLocale kGermany(QLocale::German, QLocale::Germany);

struct DisplayCase {
    const char* name;
    int field;
    double value;
    const char* pointText;  // with the en_US locale
    const char* commaText;  // with the de_DE locale
};

const DisplayCase kDisplayCases[] = {
    {"digipeater off", 4, 0, "OFF", "OFF"},
    {"digipeater on 1", 4, 1, "ON 1", "ON 1"},
    {"digipeater on 3", 4, 3, "ON 3", "ON 3"},
    {"firmware 258", 2, 258, "0x102", "0x102"},
    {"firmware 0", 2, 0, "0x0", "0x0"},
    {"firmware 65535", 2, 65535, "0xFFFF", "0xFFFF"},
    {"timestamp at midnight shows the date alone", 1, 0, "1/1/70", "01.01.70"},
    {"timestamp with seconds", 1, 59, "1/1/70 12:00:59 AM", "01.01.70 00:00:59"},
    {"timestamp afternoon", 1, 1499776496, "7/11/17 12:34:56 PM", "11.07.17 12:34:56"},
    {"timestamp largest", 1, 4294967295.0, "2/7/06 6:28:15 AM", "07.02.06 06:28:15"},
    {"negative value", 12, -18.5, "-18.5", "-18,5"},
    {"fifteen significant digits", 6, 2731 * 0.025 - 68.5, "-0.224999999999994", "-0,224999999999994"},
    {"whole number", 15, 4202, "4202", "4202"},
    {"no grouping", 19, 65535, "65535", "65535"},
    {"timeslot end", 23, 7, "7", "7"},
};

TEST(FieldValueText, FollowsTheDisplayRulesInBothLocales)
{
    for (const DisplayCase& c : kDisplayCases) {
        EXPECT_EQ(FieldValueText(c.field, c.value, kUnitedStates).toStdString(), c.pointText) << c.name;
        EXPECT_EQ(FieldValueText(c.field, c.value, kGermany).toStdString(), c.commaText) << c.name;
    }
}

TEST(FieldValueText, NeverShowsATimeZoneName)
{
    for (const QLocale& locale : {kUnitedStates, kGermany, QLocale(QLocale::French, QLocale::France),
                                  QLocale(QLocale::Japanese, QLocale::Japan)}) {
        const QString text = FieldValueText(1, 59, locale);
        EXPECT_FALSE(text.contains("UTC") || text.contains("GMT")) << text.toStdString();
        EXPECT_TRUE(text.contains("59")) << "seconds included: " << text.toStdString();
    }
}

TEST(UnixSecondsToDate, CountsFromTheEpochWithoutZoneShift)
{
    EXPECT_EQ(UnixSecondsToDate(86400 + 3661), QDateTime(QDate(1970, 1, 2), QTime(1, 1, 1), Qt::UTC));
    EXPECT_FALSE(UnixSecondsToDate(std::numeric_limits<double>::quiet_NaN()).isValid());
    EXPECT_EQ(DateTimeText(QDateTime(), kGermany), "") << "an empty result gives an empty box";
}

TEST(ChartTitle, AddsTheUnitInParenthesesOnlyWhenThereIsOne)
{
    EXPECT_EQ(ChartTitle("TX Power refl", "dBm"), "TX Power refl (dBm)");
    EXPECT_EQ(ChartTitle("Reboots", ""), "Reboots");
}

// A window over a store of `count` records built in place: record n has
// Reboots = n, LinkPath "SRC<n> -> CQ" and RxTime "2017-07-11 12:00:<n>".
class Panel : public ::testing::Test {
protected:
    void Fill(int count)
    {
        while (static_cast<int>(w.state.Records.size()) < count)
            w.state.Records.emplace_back();
        for (int n = 1; n <= count; ++n) {
            TelemetryRecord& r = w.state.Records[static_cast<std::size_t>(n - 1)];
            r.Values[testing::kRebootsField] = n;
            r.Values[4] = n % 2;
            r.Values[6] = -18.5;
            r.LinkPath = "SRC" + std::to_string(n) + " -> CQ";
            r.RxTime = "2017-07-11 12:00:" + std::to_string(n);
        }
        w.state.RecordCount = count;
    }
    QScrollBar* Navigator() const { return w.window->findChild<QScrollBar*>("HScroll1"); }
    QString Text(const char* name) const
    {
        if (auto* box = w.window->findChild<QLineEdit*>(name))
            return box->text();
        return w.window->findChild<QLabel*>(name)->text();
    }
    QColor Background(int field) const
    {
        return w.window->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(field))->palette().color(QPalette::Base);
    }

    WindowUnderTest w;
};

TEST_F(Panel, ShowsTheRecordUnderTheNavigatorInTheUsersLocale)
{
    ScopedLocale german(kGermany);
    Fill(17);
    w.window->RefreshNavigator();
    Navigator()->setValue(3);

    EXPECT_EQ(Text("Text2"), "#3 / 17");
    EXPECT_EQ(w.window->fieldValueText(testing::kRebootsField), "3");
    EXPECT_EQ(w.window->fieldValueText(4), "ON 1");
    EXPECT_EQ(w.window->fieldValueText(6), "-18,5");
    EXPECT_EQ(w.window->fieldValueText(1), "01.01.70");
    EXPECT_EQ(Text("Label7"), "SRC3 -> CQ");
    EXPECT_EQ(Text("Label3"), "2017-07-11 12:00:3");
}

TEST_F(Panel, AValueWiderThanItsBoxShowsItsStart)
{
    ScopedLocale american(kUnitedStates);
    Fill(1);
    w.state.Records[0].Values[6] = 2731 * 0.025 - 68.5;
    w.window->RefreshNavigator();
    const auto* box = w.window->findChild<QLineEdit*>("Text1_6");
    ASSERT_EQ(box->text(), "-0.224999999999994");
    EXPECT_EQ(box->cursorPosition(), 0);
}

TEST_F(Panel, NavigatorClampsToTheStoreAfterASmallerLoad)
{
    Fill(40);
    w.window->RefreshNavigator();
    Navigator()->setValue(30);
    ASSERT_EQ(Text("Text2"), "#30 / 40");

    w.state.RecordCount = 25;
    w.window->RefreshNavigator();

    EXPECT_EQ(Navigator()->maximum(), 25);
    EXPECT_EQ(Navigator()->value(), 25);
    EXPECT_EQ(Text("Text2"), "#25 / 25");
    EXPECT_EQ(Text("Label7"), "SRC25 -> CQ");
}

TEST_F(Panel, AnEmptyStoreLeavesTheNavigatorAtOneAndShowsNoValues)
{
    Fill(5);
    w.window->RefreshNavigator();
    Navigator()->setValue(3);
    ASSERT_EQ(Text("Text2"), "#3 / 5");

    w.state.RecordCount = 0;  // entries 1..5 still hold the earlier load
    w.window->RefreshNavigator();
    EXPECT_EQ(Navigator()->minimum(), 1);
    EXPECT_EQ(Navigator()->value(), 1);
    EXPECT_EQ(Text("Text2"), "#0 / 0") << "no position is left over from the earlier store";

    w.window->Option1_Click(3);  // the reader's selection after a load without beacons
    for (int i = 0; i < kBeaconFields; ++i)
        EXPECT_EQ(w.window->fieldValueText(i), "") << "field " << i << " shows nothing that is not in the store";
    EXPECT_EQ(Text("Label7"), "");
    EXPECT_EQ(Text("Label3"), "");
}

TEST_F(Panel, SelectingAFieldBeforeAnyLoadShowsNoValues)
{
    w.window->Option1_Click(2);
    EXPECT_EQ(w.window->fieldValueText(2), "");
    EXPECT_EQ(w.window->fieldValueText(4), "");
    EXPECT_EQ(w.window->fieldValueText(1), "");
}

TEST_F(Panel, StepsOneRecordPerArrowAndShowsADraggedThumbOnRelease)
{
    Fill(1000);
    w.window->RefreshNavigator();
    Navigator()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(Text("Text2"), "#2 / 1000");
    Navigator()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(Text("Text2"), "#3 / 1000");

    Navigator()->setSliderDown(true);
    Navigator()->setSliderPosition(500);
    EXPECT_EQ(Text("Text2"), "#3 / 1000") << "nothing is shown while the thumb is dragged";
    EXPECT_EQ(w.window->fieldValueText(testing::kRebootsField), "3");
    Navigator()->setSliderDown(false);
    EXPECT_EQ(Text("Text2"), "#500 / 1000");
    EXPECT_EQ(w.window->fieldValueText(testing::kRebootsField), "500");

    Navigator()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(Text("Text2"), "#1000 / 1000");
}

struct SelectionCase {
    int field;
    const char* title;
};

TEST_F(Panel, SelectingAFieldTitlesTheChartAndHighlightsItsBox)
{
    Fill(3);
    w.window->RefreshNavigator();
    const SelectionCase cases[] = {{6, "TX Power refl (dBm)"}, {5, "Reboots"}, {1, "Timestamp"},
                                   {12, "MCU Temp (C)"},       {23, "Timeslot End"}, {6, "TX Power refl (dBm)"}};
    for (const SelectionCase& c : cases) {
        auto* selector = w.window->findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(c.field));
        selector->click();
        EXPECT_EQ(w.state.SelectedField, c.field);
        EXPECT_EQ(w.window->findChild<QGroupBox*>("Frame1")->title(), c.title);
        for (int i = 0; i < kBeaconFields; ++i) {
            const bool selected = i == c.field;
            EXPECT_EQ(Background(i), selected ? QColor(255, 255, 192) : QColor(255, 255, 255))
                << "box " << i << " after selecting " << c.field;
            EXPECT_EQ(w.window->findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(i))->isChecked(), selected)
                << "selector " << i << " after selecting " << c.field;
        }
    }
}

TEST_F(Panel, TheReadersSelectionTurnsFieldThreeOnAfterAnotherWasChosen)
{
    Fill(3);
    w.window->findChild<QRadioButton*>("Option1_6")->click();
    w.window->SelectField(3);
    EXPECT_EQ(w.state.SelectedField, 3);
    EXPECT_EQ(w.window->findChild<QGroupBox*>("Frame1")->title(), "Active COM");
    EXPECT_TRUE(w.window->findChild<QRadioButton*>("Option1_3")->isChecked());
    EXPECT_FALSE(w.window->findChild<QRadioButton*>("Option1_6")->isChecked());
    EXPECT_EQ(Background(6), QColor(255, 255, 255));
}

TEST_F(Panel, ALoadEndsWithFieldThreeSelectedAndTheNavigatorSpanningTheStore)
{
    QTemporaryDir logs;
    testing::WriteTaggedLog(logs.filePath("pass.kss"), 12, 4);
    w.Open({logs.filePath("pass.kss")});

    EXPECT_EQ(w.state.SelectedField, 3);
    EXPECT_EQ(w.window->findChild<QGroupBox*>("Frame1")->title(), "Active COM");
    EXPECT_EQ(Navigator()->maximum(), 12);
    EXPECT_EQ(Text("Text2"), "#1 / 12");
    EXPECT_EQ(Text("Label4"), "COM Health / Diagnostics");
    EXPECT_EQ(w.window->fieldValueText(testing::kPacketsSentField), "1");
    EXPECT_EQ(Text("Label7"), "NV0SAT -> CQ    ");
}

TEST_F(Panel, ALoadWithoutABeaconReadsZeroOfZero)
{
    QTemporaryDir logs;
    testing::WriteTaggedLog(logs.filePath("pass.kss"), 48, 4);
    std::ofstream(logs.filePath("noise.kss").toStdString(), std::ios::binary) << "no beacon in here";
    w.Open({logs.filePath("pass.kss")});
    ASSERT_EQ(Text("Text2"), "#1 / 48");

    w.Open({logs.filePath("noise.kss")});
    EXPECT_EQ(w.state.RecordCount, 0);
    EXPECT_EQ(Text("Text2"), "#0 / 0");
    EXPECT_EQ(w.window->fieldValueText(testing::kPacketsSentField), "");
}

// Where a position's text ends: the box's right edge less its margins; and
// the room the text may take from there leftwards.
int TextRight(const QLineEdit& box) { return box.geometry().right() - box.textMargins().right() - 2 - 1; }
int TextRoom(const QLineEdit& box)
{
    return box.contentsRect().width() - box.textMargins().left() - box.textMargins().right() - 2 * 2 - 1;
}

TEST_F(Panel, EveryPositionUpToTenMillionIsReadWhole)
{
    auto* box = w.window->findChild<QLineEdit*>("Text2");
    const QRect statusBox = w.window->findChild<QLineEdit*>("Text4")->geometry();
    const QRect navigator = Navigator()->geometry();
    EXPECT_GT(box->geometry().left(), statusBox.right()) << "the box stays clear of the status box";
    EXPECT_LT(box->geometry().right(), navigator.left()) << "and of the navigator";

    const struct {
        const char* text;
        bool windowFont;  // short positions keep the window's font
    } cases[] = {
        {"#1 / 48", true},
        {"#1000 / 1000", true},
        {"#1 / 1000000", true},
        {"#9999999 / 9999999", false},
        {"#10000000 / 10000000", false},
        {"#0 / 0", true},
    };
    const QRect before(520, 456, 65, 19);  // where the box stood while it clipped long positions
    for (const auto& c : cases) {
        ShowPositionText(*box, c.text);
        EXPECT_EQ(box->text(), c.text);
        const QFontMetrics metrics(box->font());
        EXPECT_LE(metrics.horizontalAdvance(c.text), TextRoom(*box)) << c.text << " is clipped";
        EXPECT_GE(box->font().pixelSize(), 9) << c.text << " is too small to read";
        EXPECT_EQ(box->font() == WindowFont(), c.windowFont) << c.text;
        if (c.windowFont) {
            EXPECT_EQ(TextRight(*box), before.right() - 2 - 1) << c.text << " stands where it always stood";
        }
    }
}

}  // namespace
}  // namespace norvane
