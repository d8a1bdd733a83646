#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include "output/window_snapshot.h"
#include "output_fixture.h"

namespace norvane {
namespace {

using namespace testing;

// A stand-in converter: records its arguments one to a line, then copies the
// BMP to the PNG name (or not) and exits with the given code.
QString WriteStandIn(const QString& folder, bool makePng, int exitCode)
{
    const QString script = QDir(folder).filePath(QStringLiteral("stand-in"));
    std::string text = "#!/bin/sh\n"
                       "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$(dirname \"$0\")/args.log\"; last=$a; done\n";
    if (makePng)
        text += "cp \"$last\" \"${last%.*}.png\"\n";
    text += "exit " + std::to_string(exitCode) + "\n";
    WriteBytes(script, text);
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

QStringList RecordedArguments(const QString& folder)
{
    QString log = QString::fromStdString(ReadBytes(QDir(folder).filePath(QStringLiteral("args.log"))));
    if (log.endsWith(u'\n'))
        log.chop(1);
    return log.isEmpty() ? QStringList() : log.split(u'\n');
}

// The window with a log read whose name holds blanks and shell characters,
// snapshots going into a folder of their own.
struct SnapshotSetup {
    QTemporaryDir dir;
    QString logPath;
    QString imageFolder;
    QString bmpPath;
    QString pngPath;
    WindowUnderTest w;

    SnapshotSetup()
    {
        logPath = dir.filePath(QStringLiteral("a b;$(x).kss"));
        WriteFixtureLog(logPath);
        w.Open({logPath});
        imageFolder = dir.filePath(QStringLiteral("my shots"));
        QDir().mkpath(imageFolder);
        w.state.ImagePath = QFile::encodeName(imageFolder + "/").toStdString();
        bmpPath = imageFolder + QStringLiteral("/a b;$(x).bmp");
        pngPath = imageFolder + QStringLiteral("/a b;$(x).png");
        w.window->show();
    }
    WindowSnapshot& snapshot() { return w.window->windowSnapshot(); }
    // Clicks "S" and waits until the converter is done.
    bool TakeAndWait()
    {
        QSignalSpy done(&snapshot(), &WindowSnapshot::converterDone);
        w.window->command1()->click();
        return done.count() > 0 || done.wait(20000);
    }
};

TEST(WindowSnapshot, HandsTheBmpToTheConverterAsOneArgument)
{
    SnapshotSetup s;
    const QString tools = s.dir.filePath(QStringLiteral("tools"));
    QDir().mkpath(tools);
    s.snapshot().setConverterProgram(WriteStandIn(tools, true, 0));

    QSignalSpy done(&s.snapshot(), &WindowSnapshot::converterDone);
    s.w.window->command1()->click();
    EXPECT_EQ(StatusText(*s.w.window), s.bmpPath + " saved") << "the command does not wait for the converter";
    ASSERT_TRUE(done.count() > 0 || done.wait(20000));

    EXPECT_EQ(RecordedArguments(tools), ConverterArguments(s.bmpPath));
    EXPECT_EQ(ConverterArguments(s.bmpPath),
              QStringList({"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256", "-quiet", "-D",
                           s.bmpPath}));
    EXPECT_EQ(StatusText(*s.w.window), s.pngPath + " converted and saved");
    EXPECT_TRUE(QFileInfo::exists(s.bmpPath)) << "the stand-in keeps the BMP";
}

TEST(WindowSnapshot, PicturesTheClientAreaWithoutTheTwoControls)
{
    SnapshotSetup s;
    const QString tools = s.dir.filePath(QStringLiteral("tools"));
    QDir().mkpath(tools);
    s.snapshot().setConverterProgram(WriteStandIn(tools, false, 0));

    s.w.window->check1()->hide();
    s.w.window->command1()->hide();
    const QImage expected = s.w.window->clientArea()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    s.w.window->check1()->show();
    s.w.window->command1()->show();

    ASSERT_TRUE(s.TakeAndWait());
    const QImage bmp(s.bmpPath, "BMP");
    ASSERT_FALSE(bmp.isNull());
    EXPECT_EQ(bmp.size(), QSize(689, 487));
    EXPECT_TRUE(bmp.convertToFormat(QImage::Format_RGB888) == expected);
    const QRect button = s.w.window->command1()->geometry();
    EXPECT_EQ(bmp.pixelColor(button.center()), QColor(240, 240, 240)) << "the window background where S stands";
    EXPECT_TRUE(s.w.window->check1()->isVisible());
    EXPECT_TRUE(s.w.window->command1()->isVisible());
}

TEST(WindowSnapshot, SaysWhenTheConversionFailed)
{
    const struct {
        const char* name;
        bool makePng;
        int exitCode;
    } cases[] = {{"converter fails", false, 1}, {"PNG but an error", true, 2}, {"success without PNG", false, 0}};
    for (const auto& c : cases) {
        SnapshotSetup s;
        const QString tools = s.dir.filePath(QStringLiteral("tools"));
        QDir().mkpath(tools);
        s.snapshot().setConverterProgram(WriteStandIn(tools, c.makePng, c.exitCode));
        ASSERT_TRUE(s.TakeAndWait()) << c.name;
        EXPECT_EQ(StatusText(*s.w.window), s.bmpPath + " saved, conversion failed") << c.name;
    }
}

TEST(WindowSnapshot, AConverterThatCannotStartIsReportedInAMessageBox)
{
    SnapshotSetup s;
    s.snapshot().setConverterProgram(s.dir.filePath(QStringLiteral("no such converter")));

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int boxes = 0;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            ++boxes;
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            box->accept();
        }
    });
    closer.start(20);
    ASSERT_TRUE(s.TakeAndWait());
    closer.stop();

    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(text, "nconvert.exe not found");
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_TRUE(QFileInfo::exists(s.bmpPath)) << "the BMP stays";
    EXPECT_EQ(StatusText(*s.w.window), s.bmpPath + " saved");
    EXPECT_TRUE(s.w.window->check1()->isVisible() && s.w.window->command1()->isVisible());
}

TEST(WindowSnapshot, WithoutALogReadSaysNoInputFile)
{
    WindowUnderTest w;
    QTemporaryDir shots;
    w.state.ImagePath = QFile::encodeName(shots.path() + "/").toStdString();
    int missing = 0;
    w.window->windowSnapshot().setConverterMissingHandler([&] { ++missing; });
    w.window->show();
    w.window->command1()->click();
    EXPECT_EQ(StatusText(*w.window), "no input file");
    EXPECT_TRUE(QDir(shots.path()).isEmpty());
    EXPECT_EQ(missing, 0) << "no converter is looked for";
}

TEST(WindowSnapshot, APictureThatCannotBeSavedStartsNoConverter)
{
    SnapshotSetup s;
    const QString tools = s.dir.filePath(QStringLiteral("tools"));
    QDir().mkpath(tools);
    s.snapshot().setConverterProgram(WriteStandIn(tools, true, 0));
    const QString gone = s.dir.filePath(QStringLiteral("gone/"));
    s.w.state.ImagePath = QFile::encodeName(gone).toStdString();

    QSignalSpy done(&s.snapshot(), &WindowSnapshot::converterDone);
    s.w.window->command1()->click();
    EXPECT_EQ(StatusText(*s.w.window), gone + "a b;$(x).bmp could not be saved");
    EXPECT_FALSE(done.wait(300));
    EXPECT_FALSE(QFileInfo::exists(QDir(tools).filePath(QStringLiteral("args.log"))));
    EXPECT_TRUE(s.w.window->check1()->isVisible() && s.w.window->command1()->isVisible());
}

TEST(FindConverter, LooksBesideTheProgramBeforePath)
{
    // The build puts nconvert beside every program, this test included.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nconvert"));
    ASSERT_TRUE(QFileInfo(beside).isExecutable());

    QTemporaryDir onPath;
    WriteStandIn(onPath.path(), false, 0);
    QFile::rename(onPath.filePath(QStringLiteral("stand-in")), onPath.filePath(QStringLiteral("nconvert")));
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(onPath.path()) + ":" + savedPath);
    const QString found = FindConverter();
    qputenv("PATH", savedPath);
    EXPECT_EQ(found, beside);
}

TEST(FindConverter, TriesBesideTheProgramThenItsLibexecFolderThenPath)
{
    // An installed layout: the program in bin/, its converter kept off PATH.
    struct Case {
        const char* name;
        bool beside, libexec, libexecRunnable, onPath;
        const char* found;  // the place FindConverter names, or "" for none
    };
    const Case cases[] = {
        {"beside the program wins over the others", true, true, true, true, "beside"},
        {"the libexec folder comes before PATH", false, true, true, true, "libexec"},
        {"the libexec folder alone", false, true, true, false, "libexec"},
        {"a libexec file that cannot run is passed over", false, true, false, true, "path"},
        {"PATH last", false, false, false, true, "path"},
        {"none at all", false, false, false, false, ""},
    };
    for (const Case& c : cases) {
        QTemporaryDir root;
        const QDir dir(root.path());
        ASSERT_TRUE(dir.mkpath("bin") && dir.mkpath("libexec/norvane-decoder") && dir.mkpath("path"));
        const auto place = [&](const QString& folder, bool runnable) {
            const QString converter = dir.filePath(folder + "/nconvert");
            QFile::rename(WriteStandIn(dir.filePath(folder), false, 0), converter);
            if (!runnable)
                QFile::setPermissions(converter, QFile::ReadOwner | QFile::WriteOwner);
        };
        if (c.beside)
            place("bin", true);
        if (c.libexec)
            place("libexec/norvane-decoder", c.libexecRunnable);
        if (c.onPath)
            place("path", true);
        const QMap<QString, QString> expected{{"beside", dir.filePath("bin/nconvert")},
                                              {"libexec", dir.filePath("libexec/norvane-decoder/nconvert")},
                                              {"path", dir.filePath("path/nconvert")},
                                              {"", QString()}};

        const QByteArray savedPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.filePath("path")));
        const QString found = FindConverter(dir.filePath("bin"));
        qputenv("PATH", savedPath);
        EXPECT_EQ(found, expected.value(c.found)) << c.name;
    }
}

TEST(WindowSnapshot, EndsAsAPngWithTheRealConverter)
{
    SnapshotSetup s;
    ASSERT_TRUE(s.TakeAndWait());
    EXPECT_EQ(StatusText(*s.w.window), s.pngPath + " converted and saved");
    EXPECT_FALSE(QFileInfo::exists(s.bmpPath)) << "the converter deletes the BMP";
    const QImage png(s.pngPath, "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(689, 487));
    EXPECT_EQ(png.pixelColor(s.w.window->command1()->geometry().center()).alpha(), 0)
        << "the window background is transparent";
}

}  // namespace
}  // namespace norvane
