/*
 * Checks the window's snapshot command. A click on the button named Command1 grabs the client area
 * with the check box and the button hidden, and saves it as a BMP named after the log read, in the
 * image folder. It then shows the outcome in the status text and, without waiting, starts a
 * converter on that BMP, whose end converterDone signals. Most tests swap the converter through
 * setConverterProgram for a shell script from WriteStandIn. That script appends each argument it
 * gets to args.log beside itself, so the test controls the arguments, the exit code and whether a
 * PNG appears. Other tests run the converter the window finds itself, or call FindConverter and
 * ConverterArguments directly.
 */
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
#include <QTest>
#include <QTimer>

#include <unistd.h>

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
    // "${last%.*}.png" swaps the last extension of the final argument, so ".../a b;$(x).bmp" is
    // copied to ".../a b;$(x).png"; the script only does this when makePng is set.
    if (makePng)
        text += "cp \"$last\" \"${last%.*}.png\"\n";
    text += "exit " + std::to_string(exitCode) + "\n";
    WriteBytes(script, text);
    // Without the owner's execute bit the script could not be started as a program.
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return script;
}

// Turns args.log back into one entry per argument. The trailing newline is dropped first so split
// leaves no empty last entry, and an empty log gives an empty list rather than one empty string.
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
        // The log's name holds a blank, a semicolon and "$(x)", so any splitting or shell
        // expansion of the derived BMP path would change the arguments the script records.
        logPath = dir.filePath(QStringLiteral("a b;$(x).kss"));
        WriteFixtureLog(logPath);
        w.Open({logPath});
        imageFolder = dir.filePath(QStringLiteral("my shots"));
        QDir().mkpath(imageFolder);
        // ImagePath is a byte string that ends in "/". The BMP path is that folder followed by the
        // log's base name with ".bmp", which is what bmpPath and pngPath spell out.
        w.state.ImagePath = QFile::encodeName(imageFolder + "/").toStdString();
        bmpPath = imageFolder + QStringLiteral("/a b;$(x).bmp");
        pngPath = imageFolder + QStringLiteral("/a b;$(x).png");
        w.window->show();
    }
    WindowSnapshot& snapshot() { return w.window->windowSnapshot(); }
    // Clicks "S" and waits until the converter is done.
    bool TakeAndWait()
    {
        // The spy exists before the click, so a converterDone emitted while the click is still
        // running is counted.
        QSignalSpy done(&snapshot(), &WindowSnapshot::converterDone);
        w.window->findChild<QPushButton*>("Command1")->click();
        // A signal that came during the click is already counted, so the 20-second wait is only
        // entered when nothing has come yet.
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
    s.w.window->findChild<QPushButton*>("Command1")->click();
    // This is checked right after the click and before any wait, so the status must already say
    // "saved" while the converter may still be running.
    EXPECT_EQ(StatusText(*s.w.window), s.bmpPath + " saved") << "the command does not wait for the converter";
    ASSERT_TRUE(done.count() > 0 || done.wait(20000));

    // One line per argument in the log shows that the path with blanks reached the converter
    // whole, and that the run used exactly the list ConverterArguments builds.
    EXPECT_EQ(RecordedArguments(tools), ConverterArguments(s.bmpPath));
    // The BMP path must come last in the list, after the options; 240,240,240 is the colour given
    // to -transpcolor.
    EXPECT_EQ(ConverterArguments(s.bmpPath),
              QStringList({"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256", "-quiet", "-D",
                           s.bmpPath}));
    EXPECT_EQ(StatusText(*s.w.window), s.pngPath + " converted and saved");
    // The script only copies the BMP, so it stays.
    EXPECT_TRUE(QFileInfo::exists(s.bmpPath)) << "the stand-in keeps the BMP";
}

TEST(WindowSnapshot, PicturesTheClientAreaWithoutTheTwoControls)
{
    SnapshotSetup s;
    const QString tools = s.dir.filePath(QStringLiteral("tools"));
    QDir().mkpath(tools);
    // makePng is false here, so only the BMP is checked.
    s.snapshot().setConverterProgram(WriteStandIn(tools, false, 0));

    s.w.window->findChild<QCheckBox*>("Check1")->hide();
    s.w.window->findChild<QPushButton*>("Command1")->hide();
    // The expected picture is grabbed with both controls hidden. It is turned into RGB888, like
    // the BMP below, so the comparison ignores the format each image loads in.
    const QImage expected = s.w.window->findChild<QWidget*>("clientArea")->grab().toImage().convertToFormat(QImage::Format_RGB888);
    s.w.window->findChild<QCheckBox*>("Check1")->show();
    s.w.window->findChild<QPushButton*>("Command1")->show();

    ASSERT_TRUE(s.TakeAndWait());
    const QImage bmp(s.bmpPath, "BMP");
    ASSERT_FALSE(bmp.isNull());
    EXPECT_EQ(bmp.size(), QSize(689, 487));
    EXPECT_TRUE(bmp.convertToFormat(QImage::Format_RGB888) == expected);
    const QRect button = s.w.window->findChild<QPushButton*>("Command1")->geometry();
    // The centre of the button must show background colour, so the button was left out of the
    // picture.
    EXPECT_EQ(bmp.pixelColor(button.center()), QColor(240, 240, 240)) << "the window background where S stands";
    // Both controls must be visible again once the snapshot is taken.
    EXPECT_TRUE(s.w.window->findChild<QCheckBox*>("Check1")->isVisible());
    EXPECT_TRUE(s.w.window->findChild<QPushButton*>("Command1")->isVisible());
}

TEST(WindowSnapshot, SaysWhenTheConversionFailed)
{
    const struct {
        const char* name;
        bool makePng;
        int exitCode;
    } cases[] = {{"converter fails", false, 1}, {"PNG but an error", true, 2}, {"success without PNG", false, 0}};
    for (const auto& c : cases) {
        // A fresh setup for each case, so no args.log, BMP or PNG carries over to the next case.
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
    // A path to no file at all, so the converter cannot start.
    s.snapshot().setConverterProgram(s.dir.filePath(QStringLiteral("no such converter")));

    QString title, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    int boxes = 0;
    // Every 20 ms the timer looks for a modal message box, records its title, text and icon, and
    // accepts it, so the box does not wait for a user.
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
    // TakeAndWait still succeeds, so converterDone is emitted even when the converter could not
    // start.
    ASSERT_TRUE(s.TakeAndWait());
    closer.stop();

    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(title, "Error");
    EXPECT_EQ(text, "nconvert.exe not found");
    EXPECT_EQ(icon, QMessageBox::Information);
    // A converter that cannot start undoes neither the saved BMP nor the "saved" status.
    EXPECT_TRUE(QFileInfo::exists(s.bmpPath)) << "the BMP stays";
    EXPECT_EQ(StatusText(*s.w.window), s.bmpPath + " saved");
    EXPECT_TRUE(s.w.window->findChild<QCheckBox*>("Check1")->isVisible() && s.w.window->findChild<QPushButton*>("Command1")->isVisible());
}

TEST(WindowSnapshot, WithoutALogReadSaysNoInputFile)
{
    // The window opens no log, so there is nothing to name a snapshot after.
    WindowUnderTest w;
    QTemporaryDir shots;
    w.state.ImagePath = QFile::encodeName(shots.path() + "/").toStdString();
    int missing = 0;
    // The handler counts calls; a count of zero shows the click stops before any converter is
    // looked for.
    w.window->windowSnapshot().setConverterMissingHandler([&] { ++missing; });
    w.window->show();
    w.window->findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(StatusText(*w.window), "no input file");
    // The image folder stays empty: no BMP is written.
    EXPECT_TRUE(QDir(shots.path()).isEmpty());
    EXPECT_EQ(missing, 0) << "no converter is looked for";
}

TEST(WindowSnapshot, APictureThatCannotBeSavedStartsNoConverter)
{
    SnapshotSetup s;
    const QString tools = s.dir.filePath(QStringLiteral("tools"));
    QDir().mkpath(tools);
    s.snapshot().setConverterProgram(WriteStandIn(tools, true, 0));
    // The folder "gone/" is never made, so the save must fail, and the status names the full path
    // that was tried.
    const QString gone = s.dir.filePath(QStringLiteral("gone/"));
    s.w.state.ImagePath = QFile::encodeName(gone).toStdString();

    QSignalSpy done(&s.snapshot(), &WindowSnapshot::converterDone);
    s.w.window->findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(StatusText(*s.w.window), gone + "a b;$(x).bmp could not be saved");
    // converterDone must not come within 300 ms, and the absence of args.log shows the script
    // never ran.
    EXPECT_FALSE(done.wait(300));
    EXPECT_FALSE(QFileInfo::exists(QDir(tools).filePath(QStringLiteral("args.log"))));
    EXPECT_TRUE(s.w.window->findChild<QCheckBox*>("Check1")->isVisible() && s.w.window->findChild<QPushButton*>("Command1")->isVisible());
}

// A script named nconvert is put first on PATH, yet FindConverter with no argument must still name
// the converter beside the test program.
TEST(FindConverter, LooksBesideTheProgramBeforePath)
{
    // The build puts nconvert beside every program, this test included.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("nconvert"));
    ASSERT_TRUE(QFileInfo(beside).isExecutable());

    QTemporaryDir onPath;
    WriteStandIn(onPath.path(), false, 0);
    QFile::rename(onPath.filePath(QStringLiteral("stand-in")), onPath.filePath(QStringLiteral("nconvert")));
    const QByteArray savedPath = qgetenv("PATH");
    // PATH is restored right after the call and before the check, so a failing check does not
    // leave it changed for later tests.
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
        // The layout: bin stands for the program's folder, libexec/norvane-decoder sits beside it,
        // and path is the only folder on PATH.
        ASSERT_TRUE(dir.mkpath("bin") && dir.mkpath("libexec/norvane-decoder") && dir.mkpath("path"));
        // place writes the script into folder and renames it to nconvert. With runnable false it
        // takes away the execute bit, so the file exists but cannot run.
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
        // Maps each case's label to the path FindConverter should return; "" maps to an empty
        // string, meaning no converter was found.
        const QMap<QString, QString> expected{{"beside", dir.filePath("bin/nconvert")},
                                              {"libexec", dir.filePath("libexec/norvane-decoder/nconvert")},
                                              {"path", dir.filePath("path/nconvert")},
                                              {"", QString()}};

        const QByteArray savedPath = qgetenv("PATH");
        // Only the test's path folder is on PATH, so no converter installed on the system can be
        // found.
        qputenv("PATH", QFile::encodeName(dir.filePath("path")));
        const QString found = FindConverter(dir.filePath("bin"));
        qputenv("PATH", savedPath);
        // For example, "a libexec file that cannot run is passed over" has nothing in bin and a
        // non-runnable libexec file, so expected.value("path") gives root/path/nconvert.
        EXPECT_EQ(found, expected.value(c.found)) << c.name;
    }
}

TEST(WindowSnapshot, APictureOverALogReadIsNotTaken)
{
    // Four ways in which the BMP or PNG name can lead to the log read.
    enum class Way { BmpPath, PngPath, HardLink, SymbolicLink };
    const struct {
        const char* name;
        Way way;
    } cases[] = {{"log named as the BMP", Way::BmpPath},
                 {"log named as the PNG", Way::PngPath},
                 {"BMP a hard link of the log", Way::HardLink},
                 {"BMP a symbolic link to the log", Way::SymbolicLink}};
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString shots = dir.filePath(QStringLiteral("shots"));
        QDir().mkpath(shots);
        const QString bmp = shots + QStringLiteral("/pass.bmp");
        const QString png = shots + QStringLiteral("/pass.png");
        // In the BmpPath and PngPath cases the log itself sits at the output name. In the two link
        // cases the log is pass.kss outside shots, and the BMP name is a link made to it.
        const QString log = c.way == Way::BmpPath   ? bmp
                            : c.way == Way::PngPath ? png
                                                    : dir.filePath(QStringLiteral("pass.kss"));
        WriteFixtureLog(log);
        if (c.way == Way::HardLink) {
            // A hard link is the same file under a second name, so the check cannot rest on
            // comparing path strings.
            ASSERT_EQ(::link(QFile::encodeName(log).constData(), QFile::encodeName(bmp).constData()), 0);
        }
        if (c.way == Way::SymbolicLink) {
            ASSERT_TRUE(QFile::link(log, bmp));
        }
        // The bytes are kept so the test can show nothing was written through either name.
        const std::string logBytes = ReadBytes(log);

        WindowUnderTest w;
        w.Open({log});
        w.state.ImagePath = QFile::encodeName(shots + "/").toStdString();
        const QString tools = dir.filePath(QStringLiteral("tools"));
        QDir().mkpath(tools);
        w.window->windowSnapshot().setConverterProgram(WriteStandIn(tools, true, 0));
        w.window->show();
        w.window->findChild<QPushButton*>("Command1")->click();
        // No converterDone is expected here, so the test only waits a fixed 200 ms.
        QTest::qWait(200);

        // The status names the PNG in the PngPath case and the BMP in every other case.
        const QString named = c.way == Way::PngPath ? png : bmp;
        EXPECT_EQ(StatusText(*w.window), named + " is one of the logs read; not written") << c.name;
        EXPECT_EQ(ReadBytes(log), logBytes) << c.name << ": the log is unchanged";
        EXPECT_EQ(ReadBytes(named), logBytes) << c.name << ": the name still leads to the log";
        EXPECT_TRUE(RecordedArguments(tools).isEmpty()) << c.name << ": no converter started";
    }
}

TEST(WindowSnapshot, ABmpThatDoesNotFitLeavesNoCutOffFile)
{
    SnapshotSetup s;
    const QString tools = s.dir.filePath(QStringLiteral("tools"));
    QDir().mkpath(tools);
    s.snapshot().setConverterProgram(WriteStandIn(tools, true, 0));
    const std::string earlier = "an earlier picture";
    // An earlier file already holds the BMP name.
    WriteBytes(s.bmpPath, earlier);

    // The click runs inside WithFileSizeLimit with 64 * 1024, under which the test expects saving
    // the BMP to fail.
    WithFileSizeLimit(64 * 1024, [&] { s.w.window->findChild<QPushButton*>("Command1")->click(); });
    QTest::qWait(200);

    EXPECT_EQ(StatusText(*s.w.window), s.bmpPath + " could not be saved");
    EXPECT_EQ(ReadBytes(s.bmpPath), earlier) << "the file of that name is neither cut off nor replaced";
    // Only the earlier BMP may remain in the folder, so whatever was partly written under another
    // name must be removed.
    EXPECT_EQ(QDir(s.imageFolder).entryList(QDir::Files), QStringList{QFileInfo(s.bmpPath).fileName()})
        << "no temporary file is left behind";
    EXPECT_TRUE(RecordedArguments(tools).isEmpty()) << "no converter started";
}

TEST(WindowSnapshot, AClickWhileTheConverterRunsIsIgnored)
{
    SnapshotSetup s;
    // The real converter, a second late, so that the second click falls
    // into its run.
    const QString tools = s.dir.filePath(QStringLiteral("tools"));
    QDir().mkpath(tools);
    // The script logs each run to runs.log, sleeps one second, then execs the converter at
    // NCONVERT_PATH with the same arguments.
    const QString slow = QDir(tools).filePath(QStringLiteral("slow-converter"));
    WriteBytes(slow, "#!/bin/sh\n"
                     "echo run >> \"$(dirname \"$0\")/runs.log\"\n"
                     "sleep 1\n"
                     "exec '" NCONVERT_PATH "' \"$@\"\n");
    QFile::setPermissions(slow, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    s.snapshot().setConverterProgram(slow);

    QSignalSpy done(&s.snapshot(), &WindowSnapshot::converterDone);
    s.w.window->findChild<QPushButton*>("Command1")->click();
    // After 100 ms the first converter must still be running, so the second click falls inside its
    // run.
    QTest::qWait(100);
    EXPECT_TRUE(s.snapshot().converterRunning());
    s.w.window->findChild<QPushButton*>("Command1")->click();
    ASSERT_TRUE(done.wait(20000));
    // The extra 1.5 s is longer than the script's one-second sleep, so a second run would have
    // logged a line and emitted a second converterDone.
    QTest::qWait(1500);  // room for a second converter, were one started

    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(ReadBytes(QDir(tools).filePath(QStringLiteral("runs.log"))), "run\n") << "one converter run";
    EXPECT_EQ(StatusText(*s.w.window), s.pngPath + " converted and saved");
    EXPECT_TRUE(QFileInfo(s.pngPath).isFile());
    // The real converter leaves the PNG and removes the BMP.
    EXPECT_FALSE(QFileInfo::exists(s.bmpPath));

    // Once it has ended, "S" works again.
    s.snapshot().setConverterProgram(WriteStandIn(tools, true, 0));
    ASSERT_TRUE(s.TakeAndWait());
    // The new script records to args.log. A matching argument count shows that a run started once
    // the first one had ended.
    EXPECT_EQ(RecordedArguments(tools).size(), ConverterArguments(s.bmpPath).size());
}

// A path starting with "-" gets "./" put in front, so "-shots/pass.bmp" becomes
// "./-shots/pass.bmp". A "-" at the start of a later part, or an absolute path, is left as it is.
TEST(ConverterArguments, NeverLetTheConverterTakeThePathForAnOption)
{
    const struct {
        const char* bmp;
        const char* argument;
    } cases[] = {{"-shots/pass.bmp", "./-shots/pass.bmp"},
                 {"--help.bmp", "./--help.bmp"},
                 {"shots/-pass.bmp", "shots/-pass.bmp"},
                 {"/srv/-shots/pass.bmp", "/srv/-shots/pass.bmp"}};
    for (const auto& c : cases)
        EXPECT_EQ(ConverterArguments(c.bmp).last(), c.argument) << c.bmp;
}

TEST(WindowSnapshot, AnImageFolderThatLooksLikeAnOptionStillConverts)
{
    SnapshotSetup s;
    const QString saved = QDir::currentPath();
    // The working folder is changed so the relative "-shots/" resolves inside the temporary
    // folder; it is restored before the asserts, so a failing ASSERT cannot skip restoring it.
    ASSERT_TRUE(QDir::setCurrent(s.dir.path()));
    QDir().mkpath(QStringLiteral("-shots"));
    s.w.state.ImagePath = "-shots/";
    const bool done = s.TakeAndWait();
    const QString status = StatusText(*s.w.window);
    // This is read before the working folder is restored, because the path is relative.
    const bool converted = QFileInfo(QStringLiteral("-shots/a b;$(x).png")).isFile();
    QDir::setCurrent(saved);

    ASSERT_TRUE(done);
    EXPECT_EQ(status, "-shots/a b;$(x).png converted and saved");
    EXPECT_TRUE(converted);
}

TEST(WindowSnapshot, TheDefaultPicturesFolderIsMadeWhenMissing)
{
    QTemporaryDir home;
    const QString pictures = home.filePath(QStringLiteral("Pictures"));
    // The window is built with this folder as its default image folder, and imagePath adds the
    // trailing "/".
    WindowUnderTest w(pictures);
    ASSERT_EQ(w.window->imagePath(), pictures + "/");
    EXPECT_FALSE(QFileInfo::exists(pictures)) << "nothing is made before a snapshot";

    const QString log = home.filePath(QStringLiteral("pass.kss"));
    WriteFixtureLog(log);
    w.Open({log});
    const QString tools = home.filePath(QStringLiteral("tools"));
    QDir().mkpath(tools);
    w.window->windowSnapshot().setConverterProgram(WriteStandIn(tools, true, 0));
    w.window->show();
    QSignalSpy done(&w.window->windowSnapshot(), &WindowSnapshot::converterDone);
    w.window->findChild<QPushButton*>("Command1")->click();
    // The missing default folder is made when the snapshot is saved.
    ASSERT_TRUE(done.count() > 0 || done.wait(20000));
    EXPECT_EQ(StatusText(*w.window), pictures + "/pass.png converted and saved");

    // Any other folder that is missing stays missing: the save fails.
    const QString elsewhere = home.filePath(QStringLiteral("elsewhere/"));
    w.state.ImagePath = QFile::encodeName(elsewhere).toStdString();
    w.window->findChild<QPushButton*>("Command1")->click();
    EXPECT_EQ(StatusText(*w.window), elsewhere + "pass.bmp could not be saved");
    // Only the default folder is made, so a missing "elsewhere" folder makes the save fail.
    EXPECT_FALSE(QFileInfo::exists(elsewhere));
}

// No setConverterProgram here, so the window uses the converter it finds itself.
TEST(WindowSnapshot, EndsAsAPngWithTheRealConverter)
{
    SnapshotSetup s;
    ASSERT_TRUE(s.TakeAndWait());
    EXPECT_EQ(StatusText(*s.w.window), s.pngPath + " converted and saved");
    EXPECT_FALSE(QFileInfo::exists(s.bmpPath)) << "the converter deletes the BMP";
    const QImage png(s.pngPath, "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.size(), QSize(689, 487));
    // The window background, seen at the button's centre, must be fully transparent in the PNG.
    EXPECT_EQ(png.pixelColor(s.w.window->findChild<QPushButton*>("Command1")->geometry().center()).alpha(), 0)
        << "the window background is transparent";
}

}  // namespace
}  // namespace norvane
