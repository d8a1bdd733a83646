// The window as it looks at its first size, for a user who never resizes it,
// never turns on the time axis and never zooms: pixel for pixel the pictures
// kept in tests/ui/data, taken before any of that existed.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>

#include "ui/chart/history_chart.h"
#include "window_fixture.h"

namespace norvane {
namespace {

using testing::WindowUnderTest;

QString Reference(const QString& name) { return QStringLiteral(NORVANE_SOURCE_DIR "/tests/ui/data/") + name; }

// Records with stamps one minute apart over one pass, and a value that moves.
void FillStore(TelemetryState& state, int rows)
{
    state.Records.resize(static_cast<std::size_t>(rows));
    for (int n = 1; n <= rows; ++n) {
        TelemetryRecord& r = state.Records[static_cast<std::size_t>(n - 1)];
        r.Values[6] = -20.0 + (n * 37 % 23) * 0.5;
        r.Values[3] = 1 + n % 3;
        char stamp[32];
        std::snprintf(stamp, sizeof stamp, "2017-07-11 12:%02d:%02d", n / 60 % 60, n % 60);
        r.RxTime = stamp;
        r.LinkPath = "DP0NOR>CQ";
    }
    state.RecordCount = rows;
}

// With NORVANE_WRITE_LOOK set the pictures are written instead of compared.
void ExpectLooksAsKept(const QImage& picture, const QString& name)
{
    if (qEnvironmentVariableIsSet("NORVANE_WRITE_LOOK")) {
        ASSERT_TRUE(picture.save(Reference(name)));
        return;
    }
    const QImage kept(Reference(name));
    ASSERT_FALSE(kept.isNull()) << name.toStdString();
    ASSERT_EQ(picture.size(), kept.size()) << name.toStdString();
    EXPECT_TRUE(picture.convertToFormat(QImage::Format_RGB32) == kept.convertToFormat(QImage::Format_RGB32))
        << name.toStdString() << " differs from the kept picture";
}

TEST(DesignLook, WindowAndChartAtTheFirstSizeWithOneField)
{
    struct Case {
        int rows;
        int field;
        bool bars;
        const char* picture;
    };
    const Case cases[] = {
        {30, 6, true, "look_30_bars.png"},
        {100, 6, false, "look_100_line.png"},
        {2000, 3, true, "look_2000_bars.png"},
    };
    for (const Case& c : cases) {
        WindowUnderTest w;
        w.window->show();
        FillStore(w.state, c.rows);
        w.window->SelectField(c.field);
        w.window->RefreshNavigator();
        auto* check = w.window->findChild<QCheckBox*>("Check1");
        if (check->isChecked() != c.bars)
            check->click();
        QApplication::processEvents();
        ExpectLooksAsKept(w.window->findChild<QWidget*>("clientArea")->grab().toImage(), QString::fromLatin1(c.picture));
    }
}

}  // namespace
}  // namespace norvane
