// limits.ini in the real window: value boxes coloured and explained by the
// limit their value lies beyond, the chart's limit lines and its readout, and
// a window without the file that looks exactly as without the feature.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <vector>

#include <QApplication>
#include <QLabel>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

#include "tests/ui/chart/chart_fixture.h"
#include "tests/ui/window_fixture.h"
#include "ui/chart/chart_explorer.h"
#include "ui/chart/history_chart.h"
#include "ui/chart/limit_lines.h"
#include "ui/limit_marks.h"

namespace norvane {
namespace {

using namespace norvane::testing;

// Starts a real Form1 with a limits.ini already in place and checks what is painted as well as
// what is set. The Text1_ value boxes take the text colour and tooltip of the band their value
// lies in while keeping their selection background. The MSChart1 chart draws each limit of the
// selected field as a straight line, and the explorer readout names the limit that was crossed.
// LimitsWindow builds the window from temporary folders and loads a six-beacon log. PixelsOf and
// TextColourAmong inspect grabbed images. kSelectedBox and kPlainBox are the Base colours expected
// for the selected field's box and for any other box.
const QColor kSelectedBox(255, 255, 192);
const QColor kPlainBox(255, 255, 255);
constexpr int kLimitedField = kPacketsSentField;  // counts 1..6 in the log below

// A window started with `limits` as limits.ini in the folder `where`
// ("program" or "config"; none for an empty text); Open() reads a log of
// six beacons whose Packets sent field counts 1..6.
struct LimitsWindow {
    // Members are destroyed in reverse order, so the window goes before the state and before the
    // folders it was started with.
    QTemporaryDir programDir;
    QTemporaryDir configDir;
    QTemporaryDir logDir;
    TelemetryState state;
    std::unique_ptr<Form1> window;

    explicit LimitsWindow(const std::string& limits, const char* where = "program")
    {
        // The file is written before Form1 is built, because the status line is checked straight
        // after construction, before any log is opened. An empty text writes no file at all.
        if (!limits.empty()) {
            const QTemporaryDir& dir = std::string(where) == "program" ? programDir : configDir;
            std::ofstream(dir.filePath("limits.ini").toStdString(), std::ios::binary) << limits;
        }
        window = std::make_unique<Form1>(
            state, StartupPlaces{programDir.path(), configDir.path(), programDir.path() + "/pictures"});
        window->setPrompts(std::make_unique<ScriptedPrompts>());
        window->show();
    }
    void Open()
    {
        const QString log = logDir.filePath("pass.kss");
        // Six beacons, whose Packets sent field reads 1 to 6, so record n shows value n.
        WriteTaggedLog(log, 6, 1);
        window->OpenLogFiles({log});
    }
    // Boxes and selectors are found by object name with the field index added, so field 13's box
    // is "Text1_13".
    QLineEdit* Box(int field) const { return window->findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(field)); }
    HistoryChart& Chart() const { return *window->findChild<HistoryChart*>("MSChart1"); }
    void ShowRecord(int n) const { window->findChild<QScrollBar*>("HScroll1")->setValue(n); }
    // This sends a real mouse click on the field's radio button, which moves the selection and
    // switches the chart to that field.
    void ClickSelector(int field) const
    {
        QTest::mouseClick(window->findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(field)), Qt::LeftButton);
    }
};

// The colour text would have with no limit applied. It comes from the application palette for the
// widget's class, not from the box's own palette, which the window may have changed.
QColor DefaultText(const QLineEdit* box) { return QApplication::palette(box).color(QPalette::Text); }

// Pixels of `image` that are exactly `colour`.
int PixelsOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixelColor(x, y) == colour;
    return count;
}

// Which of `candidates` the text drawn in `image` over `background` has:
// smoothed glyph edges mix the text colour with the background, so the
// pixel that stands out most is compared by the direction in which it
// leaves the background.
int TextColourAmong(const QImage& image, const QColor& background, const std::vector<QColor>& candidates)
{
    // A colour's offset from the background, channel by channel.
    const auto away = [&](const QColor& c) {
        return std::array<double, 3>{double(c.red() - background.red()), double(c.green() - background.green()),
                                     double(c.blue() - background.blue())};
    };
    std::array<double, 3> most{};
    double mostLength = 0;
    // The pixel farthest from the background by summed absolute difference stands for the text.
    // Black on white gives (-255,-255,-255), with a length of 765.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const auto d = away(image.pixelColor(x, y));
            const double length = std::abs(d[0]) + std::abs(d[1]) + std::abs(d[2]);
            if (length > mostLength) {
                mostLength = length;
                most = d;
            }
        }
    // Candidates are ranked by the cosine between their offset and that pixel's offset. A smoothed
    // edge pixel halfway from white to red points the same way as pure red, so direction decides,
    // not distance. A candidate equal to the background gets -2 and can't win. If the image has no
    // pixel off the background, the result is -1.
    int best = -1;
    double bestCosine = -2;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const auto d = away(candidates[i]);
        const double dot = d[0] * most[0] + d[1] * most[1] + d[2] * most[2];
        const double norms = std::hypot(d[0], d[1], d[2]) * std::hypot(most[0], most[1], most[2]);
        const double cosine = norms > 0 ? dot / norms : -2;
        if (cosine > bestCosine) {
            bestCosine = cosine;
            best = static_cast<int>(i);
        }
    }
    return best;
}

TEST(LimitsWindow, EachValueShowsTheColourAndTooltipOfItsBandOverTheSelectionColour)
{
    // The C locale makes limits appear as "1.5" in tooltips.
    ScopedLocale c(QLocale::c());
    // The limits 1.5, 2.5, 4.5 and 5.5 put values 1 to 6 into red low, yellow low, none, none,
    // yellow high and red high.
    LimitsWindow l("Packets sent=1.5,2.5,4.5,5.5\nPA Temp=,,,-5\n");
    EXPECT_EQ(StatusText(*l.window), "") << "no note for a good file";
    l.Open();
    ASSERT_EQ(l.state.RecordCount, 6);
    const struct {
        int record;
        QColor text;
        QString tooltip;
    } bands[] = {
        {1, kRedLimitText, "Below the red low limit 1.5"},
        {2, kYellowLimitText, "Below the yellow low limit 2.5"},
        {3, QColor(), ""},
        {4, QColor(), ""},
        {5, kYellowLimitText, "Above the yellow high limit 4.5"},
        {6, kRedLimitText, "Above the red high limit 5.5"},
    };
    // Each band is checked twice: once with the limited field selected and once with Reboots
    // selected. Either way the band changes only the text colour, never the background.
    for (const bool selected : {true, false}) {
        l.ClickSelector(selected ? kLimitedField : kRebootsField);
        for (const auto& band : bands) {
            SCOPED_TRACE(::testing::Message() << "record " << band.record << (selected ? ", selected" : ""));
            l.ShowRecord(band.record);
            QLineEdit* box = l.Box(kLimitedField);
            ASSERT_EQ(box->text(), QString::number(band.record));
            // An invalid QColor in the table means no band, so the default text colour is
            // expected.
            const QColor expected = band.text.isValid() ? band.text : DefaultText(box);
            EXPECT_EQ(box->palette().color(QPalette::Text), expected);
            EXPECT_EQ(box->toolTip(), band.tooltip);
            EXPECT_EQ(box->accessibleDescription(), band.tooltip);
            EXPECT_EQ(box->palette().color(QPalette::Base), selected ? kSelectedBox : kPlainBox)
                << "the selection colour stays";
            // As drawn: the box's own background around text in the band's colour.
            const QImage drawn = box->grab().toImage();
            const QColor background = selected ? kSelectedBox : kPlainBox;
            // More background pixels than five rows' worth confirms the selection or plain
            // background is still painted.
            EXPECT_GT(PixelsOf(drawn, background), drawn.width() * 5);
            const std::vector<QColor> colours{DefaultText(box), kYellowLimitText, kRedLimitText};
            EXPECT_EQ(colours.at(static_cast<std::size_t>(TextColourAmong(drawn, background, colours))), expected);
            // Boxes without limits are left as they are.
            EXPECT_EQ(l.Box(kRebootsField)->palette().color(QPalette::Text), DefaultText(l.Box(kRebootsField)));
            EXPECT_EQ(l.Box(kRebootsField)->toolTip(), "");
        }
    }
    // A unit follows the limit.
    EXPECT_EQ(l.Box(13)->toolTip(), "Above the red high limit -5 C");
    EXPECT_EQ(l.Box(13)->palette().color(QPalette::Text), kRedLimitText);
}

TEST(LimitsWindow, TheStatusLineCountsTheLinesIgnoredAndTheConfigFolderIsReadToo)
{
    LimitsWindow l("# limits\nPackets sent=1,2\nPackets sent=,,,5.5\nFoo=1,2,3,4\n", "config");
    EXPECT_EQ(StatusText(*l.window).toStdString().rfind("limits.ini: 2 lines ignored, the first at line 2", 0), 0u)
        << StatusText(*l.window).toStdString();
    l.Open();
    l.ShowRecord(6);
    EXPECT_EQ(l.Box(kLimitedField)->toolTip(), "Above the red high limit 5.5") << "the good lines count";
}

TEST(LimitsWindow, TheChartDrawsTheLimitsOfItsFieldAsLinesAndTheReadoutNamesTheOneCrossed)
{
    ScopedLocale c(QLocale::c());
    // Reboots gets only a red high limit, which is checked once that field is selected.
    LimitsWindow l("Packets sent=1.5,2.5,4.5,5.5\nReboots=,,,0.5\n");
    l.Open();
    l.ClickSelector(kLimitedField);
    HistoryChart& chart = l.Chart();
    const ChartLimitLines& lines = l.window->chartLimitLines();
    const struct {
        LimitKind kind;
        double value;
        QColor colour;
    } expected[] = {{LimitKind::RedLow, 1.5, kRedLimitText},
                    {LimitKind::YellowLow, 2.5, kYellowLimitText},
                    {LimitKind::YellowHigh, 4.5, kYellowLimitText},
                    {LimitKind::RedHigh, 5.5, kRedLimitText}};
    const QImage drawn = chart.grab().toImage();
    const QRect plot = chart.axisRect()->rect();
    for (const auto& e : expected) {
        QCPItemStraightLine* line = lines.line(e.kind);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->visible());
        EXPECT_EQ(line->point1->coords().y(), e.value);
        EXPECT_EQ(line->point2->coords().y(), e.value);
        EXPECT_EQ(line->pen().color(), e.colour);
        // Drawn across the plot, over the bars too.
        const int y = static_cast<int>(std::lround(chart.yAxis->coordToPixel(e.value)));
        int dashes = 0;
        for (int row = y - 1; row <= y + 1; ++row) {
            int inRow = 0;
            for (int x = plot.left(); x <= plot.right(); ++x)
                inRow += drawn.pixelColor(x, row) == e.colour;
            dashes = std::max(dashes, inRow);
        }
        EXPECT_GT(dashes, plot.width() / 3) << "limit " << e.value;
    }

    // The readout names the limit a row's value lies beyond.
    const struct {
        int row;
        QString text;
    } rows[] = {
        {1, "#1  2017-07-11 12:30:11  1, below the red low limit 1.5"},
        {2, "#2  2017-07-11 12:30:12  2, below the yellow low limit 2.5"},
        {3, "#3  2017-07-11 12:30:13  3"},
        {5, "#5  2017-07-11 12:30:15  5, above the yellow high limit 4.5"},
        {6, "#6  2017-07-11 12:30:16  6, above the red high limit 5.5"},
    };
    for (const auto& r : rows) {
        // Hovering over a row's bar sets the readout. The limit text is added only when the value
        // lies beyond a limit, as row 3 shows.
        Hover(&chart, RowPixel(chart, r.row));
        EXPECT_EQ(l.window->chartExplorer().readout()->text(), r.text);
    }

    // Another field shows its own limits; one without any shows none.
    l.ClickSelector(kRebootsField);
    // Reboots shows only its red high line. The other lines made for Packets sent still exist but
    // are hidden.
    EXPECT_TRUE(lines.line(LimitKind::RedHigh)->visible());
    EXPECT_EQ(lines.line(LimitKind::RedHigh)->point1->coords().y(), 0.5);
    EXPECT_FALSE(lines.line(LimitKind::RedLow)->visible());
    // Field 3 has no limits, so every line is hidden.
    l.ClickSelector(3);
    for (const auto& e : expected)
        EXPECT_FALSE(lines.line(e.kind)->visible());
}

TEST(LimitsWindow, WithoutLimitsThePanelAndChartAreDrawnExactlyAsBefore)
{
    LimitsWindow plain("");
    LimitsWindow limited("Packets sent=1.5,2.5,4.5,5.5\n");
    EXPECT_EQ(StatusText(*plain.window), "");
    plain.Open();
    limited.Open();
    for (int field = 0; field < kBeaconFields; ++field) {
        EXPECT_EQ(plain.Box(field)->palette().color(QPalette::Text), DefaultText(plain.Box(field))) << field;
        EXPECT_EQ(plain.Box(field)->toolTip(), "") << field;
    }
    // Without a file, not even a hidden line object is created.
    for (const LimitKind kind : {LimitKind::RedLow, LimitKind::YellowLow, LimitKind::YellowHigh, LimitKind::RedHigh})
        EXPECT_EQ(plain.window->chartLimitLines().line(kind), nullptr) << "no line is even made";

    // A field without limits draws the same pixels, also after one with limits
    // was shown.
    limited.ClickSelector(kLimitedField);
    for (LimitsWindow* w : {&plain, &limited})
        w->ClickSelector(kRebootsField);
    EXPECT_EQ(plain.Chart().grab().toImage(), limited.Chart().grab().toImage());
    EXPECT_EQ(plain.Box(kRebootsField)->grab().toImage(), limited.Box(kRebootsField)->grab().toImage());
}

}  // namespace
}  // namespace norvane
