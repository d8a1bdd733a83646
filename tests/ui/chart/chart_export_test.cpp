// The chart's context menu: saving the chart as PNG, SVG or PDF, and copying
// the values in view.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QXmlStreamReader>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include "tests/file_size_limit.h"
#include "tests/ui/chart/chart_fixture.h"
#include "tests/ui/window_fixture.h"
#include "ui/chart/chart_explorer.h"
#include "ui/chart/chart_export.h"
#include "ui/chart/chart_series.h"
#include "ui/chart/history_chart.h"

namespace norvane {
namespace {

using namespace norvane::testing;

// Every test starts from a 300-row store plotting field 6 as bars. The status sink and the
// save-path chooser are replaced by lambdas: the chooser records the folder it is offered and
// returns chosenPath, and an empty path acts as a cancelled dialog.
class ChartMenuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(kChartWidth, kChartHeight);
        chart.show();
        state = ChartStore(300);
        chart.PlotFieldHistory(state, 6, true);
        explorer.setStatusSink([this](const QString& text) { status = text; });
        explorer.setSavePathChooser([this](QWidget*, const QString& folder) {
            offeredFolder = folder;
            return chosenPath;
        });
    }

    // Opens the menu as a right click does and runs the entry named `name`.
    void RunMenuEntry(const char* name)
    {
        // The menu is opened by a real context-menu event at row 10, so the explorer builds it as
        // a right click would.
        QContextMenuEvent event(QContextMenuEvent::Mouse, RowPixel(chart, 10), chart.mapToGlobal(RowPixel(chart, 10)));
        QApplication::sendEvent(&chart, &event);
        QMenu* menu = chart.findChild<QMenu*>("chartMenu");
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        // Menu entries are looked up by object name, not by caption, so changes to captions or
        // mnemonics do not affect the lookup.
        QAction* action = menu->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name;
        // The menu is closed before the entry runs, as it would be once the user picks an entry.
        menu->hide();
        action->trigger();
    }

    QString SaveAs(const QString& path)
    {
        chosenPath = path;
        // The status is cleared first, so a save that reports nothing returns an empty string and
        // not an earlier message.
        status.clear();
        RunMenuEntry("SaveChartAs");
        return status;
    }

    // A saved chart is the chart under a title band.
    static QImage BelowTitle(const QImage& saved)
    {
        // The title band sits above the chart, so the chart is the bottom kChartHeight rows of the
        // saved picture.
        return saved.copy(0, saved.height() - kChartHeight, kChartWidth, kChartHeight);
    }

    QTemporaryDir dir;
    TelemetryState state;
    HistoryChart chart;
    ChartExplorer explorer{chart, state};
    QString chosenPath;
    QString offeredFolder;
    QString status;
};

TEST_F(ChartMenuTest, OffersSaveCopyAndTimeAxis)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), chart.mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(&chart, &event);
    QStringList captions;
    for (QAction* action : explorer.contextMenu()->actions())
        captions << Caption(action);
    // The empty caption is the separator between the copy entry and the view options.
    EXPECT_EQ(captions, (QStringList{"Save Chart As...", "Copy Values", "", "Time Axis", "Statistics"}));
    QList<QAction*> commands = explorer.contextMenu()->actions();
    // Separators have no mnemonic, so they are removed before the uniqueness check.
    commands.removeIf([](const QAction* action) { return action->isSeparator(); });
    EXPECT_TRUE(MnemonicsUnique(commands));
    // Index 3 is Time Axis, which must be a checkable entry.
    EXPECT_TRUE(explorer.contextMenu()->actions().at(3)->isCheckable());
    explorer.contextMenu()->hide();
}

TEST_F(ChartMenuTest, PngAtTheChartsSizeAndAtTwiceItsPixels)
{
    const QRect plotOnScreen = chart.axisRect()->rect();
    const QString path = dir.filePath("pass.png");
    EXPECT_EQ(SaveAs(path), path + " has been written");
    // Saving lays the chart out for the file, and afterwards the on-screen plot rectangle must be
    // the same as before.
    EXPECT_EQ(chart.axisRect()->rect(), plotOnScreen) << "the chart is laid out for the screen again";
    const QImage picture(path);
    EXPECT_EQ(picture.width(), kChartWidth);
    const int band = picture.height() - kChartHeight;
    // The band between the picture's height and the chart's height holds the title, two lines of
    // text.
    EXPECT_GT(band, 20) << "two lines of title";
    EXPECT_LT(band, 50);
    // A second PNG with twice the width and height is written next to the first.
    const QImage dense(dir.filePath("pass@2x.png"));
    EXPECT_EQ(dense.size(), 2 * picture.size());
    EXPECT_EQ(BelowTitle(picture), chart.toPixmap().toImage()) << "the file shows what the chart shows";
    const QImage title = picture.copy(0, 0, kChartWidth, band);
    int dark = 0;
    for (int y = 0; y < title.height(); ++y)
        for (int x = 0; x < title.width(); ++x)
            dark += qGray(title.pixel(x, y)) < 100;
    EXPECT_GT(dark, 100) << "the band holds text";
}

TEST_F(ChartMenuTest, SvgParsesBackAtTheChartsSize)
{
    // The extension is matched regardless of case.
    const QString path = dir.filePath("pass.SVG");
    EXPECT_EQ(SaveAs(path), path + " has been written");
    QSvgRenderer svg(path);
    ASSERT_TRUE(svg.isValid());
    EXPECT_EQ(svg.viewBox().width(), kChartWidth);
    EXPECT_GT(svg.viewBox().height(), kChartHeight) << "the chart and its title";
    QImage drawn(kChartWidth, svg.viewBox().height(), QImage::Format_ARGB32);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    svg.render(&painter);
    painter.end();
    // The rendered SVG is drawn onto a transparent image, so a non-transparent centre pixel proves
    // that something was drawn.
    EXPECT_NE(drawn.pixel(kChartWidth / 2, kChartHeight / 2), qRgba(0, 0, 0, 0)) << "the picture has content";
}

// Qt's SVG writer keeps no clipping: without a clip path of its own the bars
// beside a zoomed view would stand over the axes.
TEST_F(ChartMenuTest, SvgClipsTheDataToThePlotAndCarriesTheTitle)
{
    state.InputPath = "/logs/pass.kss";
    // Adding field 3 puts a second series on the chart, drawn as a line, so both bars and a line
    // must be clipped.
    ASSERT_EQ(explorer.series().toggle(3), ChartSeries::Toggle::Added);  // a line on the left axis
    chart.PlotFieldHistory(state, 6, true);
    chart.legend->setVisible(false);  // its icons wear the series' colours outside the plot
    // 300 * 0.8^8 is about 50 rows, so bars and the line run past the plot edges and must be
    // clipped there.
    Wheel(&chart, RowPixel(chart, 150), 8);
    const RowsInView rows = RowsWithin(explorer.view(), 300);
    ASSERT_LT(rows.count(), 100);
    const QString path = dir.filePath("zoomed.svg");
    SaveAs(path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("#010203") || bytes.contains("#030201")) << "no trace of the marks";

    // Walks the file keeping, for each open element, whether it lies within
    // the clip path.
    const QRect plot = chart.axisRect()->rect();
    const QString barColour = chart.barSeries()->brush().color().name();
    const QString lineColour = explorer.series().colourOf(3).name();
    int lines = 0;
    QRect clipRect;
    int band = -1;
    int bars = 0;
    QStringList texts;
    // The stack starts with false for the document level. Each start element pushes whether it
    // lies under the clip path, either inherited from its parent or set by its own clip-path
    // attribute, and each end element pops.
    QList<bool> clippedStack{false};
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement()) {
            clippedStack.removeLast();
            continue;
        }
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        const bool clipped = clippedStack.back() || a.value("clip-path") == QLatin1String("url(#plotArea)");
        clippedStack.append(clipped);
        if (xml.name() == QLatin1String("svg"))
            band = a.value("viewBox").split(u' ').at(3).toInt() - kChartHeight;
        // The first rect outside any clipped element is taken as the clip path's rectangle.
        if (xml.name() == QLatin1String("rect") && clipRect.isNull() && !clipped)
            clipRect = QRect(a.value("x").toInt(), a.value("y").toInt(), a.value("width").toInt(), a.value("height").toInt());
        if (xml.name() == QLatin1String("g") && a.value("fill") == barColour) {
            ++bars;
            EXPECT_TRUE(clipped) << "bars outside the clip path";
        }
        if (xml.name() == QLatin1String("g") && a.value("stroke") == lineColour) {
            ++lines;
            EXPECT_TRUE(clipped) << "an added line outside the clip path";
        }
        if (xml.name() == QLatin1String("text")) {
            texts << xml.readElementText(QXmlStreamReader::IncludeChildElements);
            // readElementText moves past the text's end element, so the loop never sees that end
            // and must pop the stack here.
            clippedStack.removeLast();  // reading the text consumed its end
            // Titles and axis labels must stay outside the clip path.
            EXPECT_FALSE(clipped) << texts.back().toStdString();
        }
    }
    ASSERT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    EXPECT_TRUE(bytes.contains("<clipPath id=\"plotArea\">"));
    // The clip rectangle is the on-screen plot moved down by the title band.
    EXPECT_EQ(clipRect, plot.translated(0, band)) << "the plot, below the title";
    EXPECT_GT(bars, 0);
    EXPECT_GT(lines, 0);
    EXPECT_TRUE(texts.contains("TX Power refl (dBm), Active COM")) << texts.join('|').toStdString();
    // The second title line names the log file and the first and last records in view.
    EXPECT_TRUE(texts.contains(QStringLiteral("pass.kss \u2014 records %1 to %2").arg(rows.first).arg(rows.last)))
        << texts.join('|').toStdString();
}

TEST_F(ChartMenuTest, PdfIsAPdfOfOnePage)
{
    const QString path = dir.filePath("pass.pdf");
    EXPECT_EQ(SaveAs(path), path + " has been written");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-")) << bytes.left(8).toStdString();
    // The page size is read from the first MediaBox entry in the PDF.
    const QRegularExpressionMatch page =
        QRegularExpression(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])").match(QString::fromLatin1(bytes));
    ASSERT_TRUE(page.hasMatch());
    // The page is the chart's size in points, and taller because of the title.
    EXPECT_EQ(page.captured(1).toDouble(), kChartWidth) << "a page the chart's size in points";
    EXPECT_GT(page.captured(2).toDouble(), kChartHeight) << "the chart and its title";
    EXPECT_EQ(bytes.count("/Type /Page\n"), 1) << "one page";
    EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
}

TEST_F(ChartMenuTest, AFolderThatCannotBeWrittenSaysSo)
{
    // A plain file where the folder should be stops any writer, root too.
    const QString notAFolder = dir.filePath("notes.txt");
    {
        QFile file(notAFolder);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    for (const char* name : {"pass.png", "pass.svg", "pass.pdf"}) {
        const QString path = notAFolder + "/" + name;
        EXPECT_EQ(SaveAs(path), path + " could not be written");
    }
}

TEST_F(ChartMenuTest, AFolderWithoutWriteRightsKeepsTheOldFile)
{
    const QString folder = dir.filePath("locked");
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString path = folder + "/pass.png";
    {
        QFile earlier(path);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier");
    }
    // The folder is made read and execute only for its owner. A process whose rights ignore this
    // can still write, and is detected here.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const bool ignored = QFileInfo(folder).isWritable();
    if (!ignored) {
        EXPECT_EQ(SaveAs(path), path + " could not be written");
    }
    // Write rights are restored before any skip, so the temporary directory can still be removed.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (ignored)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    QFile earlier(path);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier");
}

TEST_F(ChartMenuTest, BothPngsOrNeither)
{
    // The size of the PNG at the chart's pixels: a disk that takes no more
    // fills up in the middle of the one at twice the pixels.
    const QString measured = dir.filePath("measure.png");
    ASSERT_EQ(SaveAs(measured), measured + " has been written");
    const qint64 smallSize = QFileInfo(measured).size();
    // The doubled PNG is larger than the first, so a size limit equal to the first PNG's size lets
    // the first write succeed and the second fail.
    ASSERT_LT(smallSize, QFileInfo(HighDensityPath(measured)).size());

    const QString earlier = dir.filePath("earlier.png");
    {
        QFile file(earlier);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    {
        SCOPED_TRACE("a disk full after the first PNG keeps the earlier file");
        // When the second PNG fails, the earlier file must keep its old contents and no doubled
        // file may remain.
        WithFileSizeLimit(static_cast<rlim_t>(smallSize), [&] { EXPECT_EQ(SaveAs(earlier), earlier + " could not be written"); });
        QFile kept(earlier);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), "earlier");
        EXPECT_FALSE(QFileInfo::exists(HighDensityPath(earlier)));
    }
    {
        SCOPED_TRACE("a folder in the way of the second PNG");
        const QString blocked = dir.filePath("blocked.png");
        // A folder at the doubled PNG's path makes the second write fail, and the first PNG must
        // then not be left behind.
        ASSERT_TRUE(QDir().mkdir(HighDensityPath(blocked)));
        EXPECT_EQ(SaveAs(blocked), blocked + " could not be written");
        EXPECT_FALSE(QFileInfo::exists(blocked));
    }
    // The three expected files are measure.png, its @2x twin and earlier.png. The blocked folder
    // is not a file, and hidden files are listed so that leftover temporary files would be
    // counted.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 3) << "no temporary file stays behind";
}

TEST_F(ChartMenuTest, TheDialogStartsBesideTheLogOrWhereTheLastChartWent)
{
    // Without a log path the dialog is offered the image folder.
    state.ImagePath = "/home/ann/Pictures/";
    SaveAs(QString());
    EXPECT_EQ(offeredFolder, "/home/ann/Pictures/") << "without a log, the image folder";

    const QString logs = dir.filePath("logs");
    ASSERT_TRUE(QDir().mkdir(logs));
    // The log path is stored as a byte string, so encodeName converts the folder name, with its
    // space, to the file system's encoding.
    state.InputPath = QFile::encodeName(logs + "/day 1.kss").toStdString();
    SaveAs(QString());
    EXPECT_EQ(offeredFolder, logs) << "beside the log shown";
    SaveAs(QString());
    EXPECT_EQ(offeredFolder, logs) << "a cancelled dialog changes nothing";

    const QString charts = dir.filePath("charts");
    ASSERT_TRUE(QDir().mkdir(charts));
    // A successful save changes the folder offered the next time.
    ASSERT_EQ(SaveAs(charts + "/a.svg"), charts + "/a.svg has been written");
    SaveAs(QString());
    EXPECT_EQ(offeredFolder, charts) << "where the last chart went";
}

TEST_F(ChartMenuTest, UnknownExtensionOrCancelWritesNothing)
{
    const QString path = dir.filePath("pass.jpg");
    // Only png, svg and pdf are written. Any other extension fails without creating a file.
    EXPECT_EQ(SaveAs(path), path + " could not be written");
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(SaveAs(QString()), "") << "a cancelled dialog says nothing";
    // The folder must stay empty, with no temporary files from the failed save.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ChartMenuTest, TheMarkerIsNoPartOfTheSavedChart)
{
    explorer.setShownRecord(150);
    ASSERT_TRUE(explorer.marker()->visible());
    const QString path = dir.filePath("marked.png");
    SaveAs(path);
    HistoryChart plain;
    plain.resize(kChartWidth, kChartHeight);
    plain.PlotFieldHistory(state, 6, true);
    // A fresh chart of the same plot has no marker, so the saved chart must equal it exactly.
    EXPECT_EQ(BelowTitle(QImage(path)), plain.toPixmap().toImage());
    EXPECT_TRUE(explorer.marker()->visible()) << "and it is back on the screen";
}

TEST_F(ChartMenuTest, CopyValuesPutsTheRowsInViewOnTheClipboard)
{
    struct Case {
        QLocale locale;
        const char* row5;
    };
    const Case cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), "5\t2017-07-11 00000005\t-5.5\n"},
        {QLocale(QLocale::German, QLocale::Germany), "5\t2017-07-11 00000005\t-5,5\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name().toStdString());
        ScopedLocale locale(c.locale);
        // The view is reset at the start of each locale case, because the previous case ends
        // zoomed in.
        explorer.showAllRows();
        RunMenuEntry("CopyValues");
        const QStringList all = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        // The header line plus the 300 rows.
        ASSERT_EQ(all.size(), 301);
        EXPECT_EQ(all[0], "Record\tRX Time\tTX Power refl (dBm)") << "a header line first";
        // Field 6 at row 5 is -5.5, written with the locale's decimal separator.
        EXPECT_EQ(all[5] + "\n", c.row5);

        // 300 * 0.8^12 is about 21 rows, and only the rows in view are copied.
        Wheel(&chart, RowPixel(chart, 150), 12);
        const RowsInView rows = RowsWithin(explorer.view(), 300);
        RunMenuEntry("CopyValues");
        QStringList inView = QGuiApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(inView.size(), rows.count() + 1);
        inView.removeFirst();
        EXPECT_TRUE(inView.front().startsWith(QString::number(rows.first) + "\t"));
        EXPECT_TRUE(inView.back().startsWith(QString::number(rows.last) + "\t"));
    }
}

TEST(ValuesText, AHeaderThenEverySeriesOfTheRowsInTheStore)
{
    TelemetryState state = ChartStore(5);
    // Five rows exist, but only the first three count. Ranges reaching beyond row 3 are cut to the
    // rows that count.
    state.RecordCount = 3;  // an emptied and partly refilled store
    const QString header = "Record\tRX Time\tActive COM\n";
    EXPECT_EQ(ValuesText(state, {3}, {"Active COM"}, {2, 5}, QLocale::c()),
              header + "2\t2017-07-11 00000002\t102\n3\t2017-07-11 00000003\t103\n");
    // The range {1, 0} holds no rows, but the header is still written.
    EXPECT_EQ(ValuesText(state, {3}, {"Active COM"}, {1, 0}, QLocale::c()), header) << "no rows, the header still";
    // With two series each row gets one column per series, in the order given.
    EXPECT_EQ(ValuesText(state, {3, 6}, {"Active COM", "TX Power refl (dBm)"}, {3, 3}, QLocale::c()),
              "Record\tRX Time\tActive COM\tTX Power refl (dBm)\n3\t2017-07-11 00000003\t103\t-3.5\n");
}

TEST(HighDensityPath, PutsTheMarkBeforeTheExtension)
{
    // The dot in the folder name is not taken as the extension, and the mark goes before the
    // file's own extension.
    EXPECT_EQ(HighDensityPath("/tmp/a.b/pass.png"), "/tmp/a.b/pass@2x.png");
    // The extension keeps its case.
    EXPECT_EQ(HighDensityPath("pass.PNG"), "pass@2x.PNG");
}

}  // namespace
}  // namespace norvane
