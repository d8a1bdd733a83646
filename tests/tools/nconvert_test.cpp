/*
 * Runs the converter program built at NCONVERT_PATH on BMP files in a scratch folder and checks
 * its PNG output, exit status and messages. Convert starts the program, waits up to 20 seconds,
 * and collects the exit code and both output streams. TestPicture builds the shared input: a flat
 * background, a colour gradient and a red square. The tests cover a palette PNG with a transparent
 * background and a deleted BMP, exact colours when only a few are used, the colour limit, and
 * failures that print a message only when not quiet.
 */
#include <gtest/gtest.h>

#include <set>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

namespace norvane {
namespace {

// exitCode stays -1 when the run times out or ends abnormally, so a test expecting 0 fails.
struct ConverterRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

ConverterRun Convert(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(NCONVERT_PATH), arguments);
    ConverterRun run;
    // On a timeout nothing is read, and the default run with -1 and empty output is returned.
    if (!process.waitForFinished(20000))
        return run;
    // A crash counts as -1, whatever exit code the process holds.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QStringList WindowArguments(const QString& file)
{
    // PNG output, background 240,240,240 made transparent, at most 256 colours, no messages, and
    // the BMP deleted afterwards.
    return {"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256", "-quiet", "-D", file};
}

const QColor kBackground(240, 240, 240);

// The window background around a red square and a patch of 1200 colours.
QImage TestPicture()
{
    QImage image(80, 60, QImage::Format_RGB888);
    image.fill(kBackground);
    // The gradient fills 40 by 30 pixels at offset 2,2, with red x*6 and green y*8 setting each
    // pixel apart: 1200 colours, none equal to the background since blue is at most (39+29)*3 =
    // 204.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            image.setPixelColor(x + 2, y + 2, QColor(x * 6, y * 8, (x + y) * 3));
    // A 10 by 10 red square at 50..59, 40..49, clear of the gradient.
    for (int y = 40; y < 50; ++y)
        for (int x = 50; x < 60; ++x)
            image.setPixelColor(x, y, QColor(255, 0, 0));
    return image;
}

int MaxChannelError(const QColor& a, const QColor& b)
{
    // The largest single-channel difference, e.g. (10,20,30) against (14,18,30) gives 4.
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

TEST(Nconvert, WritesAPalettePngWithTheBackgroundTransparentAndDeletesTheBmp)
{
    QTemporaryDir dir;
    // A name with a space, a semicolon and $( ) must reach the converter unchanged and come back
    // as the PNG's name.
    const QString bmp = dir.filePath(QStringLiteral("shot one;$(x).bmp"));
    const QImage original = TestPicture();
    ASSERT_TRUE(original.save(bmp, "BMP"));

    const ConverterRun run = Convert(WindowArguments(bmp));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.isEmpty() && run.err.isEmpty()) << "-quiet prints nothing";
    EXPECT_FALSE(QFileInfo::exists(bmp)) << "-D removes the BMP";

    // The PNG has the BMP's name with its extension changed, in the same folder.
    const QImage png(dir.filePath(QStringLiteral("shot one;$(x).png")), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.format(), QImage::Format_Indexed8);
    EXPECT_LE(png.colorCount(), 256);
    EXPECT_EQ(png.size(), original.size());
    EXPECT_EQ(png.pixelColor(0, 0).alpha(), 0) << "the background is transparent";
    EXPECT_EQ(png.pixelColor(79, 59).alpha(), 0);
    int worst = 0;
    for (int y = 0; y < original.height(); ++y)
        for (int x = 0; x < original.width(); ++x) {
            if (original.pixelColor(x, y) == kBackground)
                continue;
            ASSERT_EQ(png.pixelColor(x, y).alpha(), 255) << x << "," << y;
            worst = std::max(worst, MaxChannelError(png.pixelColor(x, y), original.pixelColor(x, y)));
        }
    // 1200 gradient colours share at most 256 entries, so up to 24 per channel is allowed.
    EXPECT_LE(worst, 24) << "every colour has a near palette entry";
    EXPECT_EQ(png.pixelColor(55, 45), QColor(255, 0, 0)) << "a large flat area keeps its colour";
}

TEST(Nconvert, KeepsEveryColourWhenThereAreFewAndTheBmpWithoutD)
{
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("few.bmp"));
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(kBackground);
    for (int i = 0; i < 16; ++i) {
        image.setPixelColor(i, 3, QColor(0, 0, 255));
        image.setPixelColor(i, 7, QColor(128, 0, 128));
        // The column is set after the rows in each pass, so it wins at the crossings; the picture
        // holds under 20 colours, well within 256, and so each one must survive exactly.
        image.setPixelColor(3, i, QColor(i * 16, 255 - i * 16, 7));
    }
    ASSERT_TRUE(image.save(bmp, "BMP"));

    // The window arguments without -quiet and -D, so the BMP must stay.
    const ConverterRun run = Convert({"-out", "png", "-transpcolor", "240", "240", "240", "-colors", "256", bmp});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(bmp)) << "without -D the BMP stays";
    const QImage png(dir.filePath(QStringLiteral("few.png")));
    ASSERT_FALSE(png.isNull());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QColor want = image.pixelColor(x, y);
            if (want == kBackground)
                EXPECT_EQ(png.pixelColor(x, y).alpha(), 0);
            else
                EXPECT_EQ(png.pixelColor(x, y), want) << x << "," << y;
        }
}

TEST(Nconvert, HoldsToTheColourLimit)
{
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("patch.bmp"));
    ASSERT_TRUE(TestPicture().save(bmp, "BMP"));
    // Each run overwrites patch.png, which is then read before the next limit is tried.
    for (int colours : {2, 16, 100}) {
        const ConverterRun run = Convert({"-out", "png", "-colors", QString::number(colours), "-quiet", bmp});
        ASSERT_EQ(run.exitCode, 0) << colours;
        const QImage png(dir.filePath(QStringLiteral("patch.png")));
        std::set<QRgb> used;
        for (int y = 0; y < png.height(); ++y)
            for (int x = 0; x < png.width(); ++x)
                used.insert(png.pixel(x, y));
        EXPECT_LE(png.colorCount(), colours);
        EXPECT_LE(static_cast<int>(used.size()), colours);
        // The picture has background, red and gradient, so any limit of 2 or more must show at
        // least two colours.
        EXPECT_GE(static_cast<int>(used.size()), std::min(colours, 2));
    }
}

TEST(Nconvert, FailsWithAMessageUnlessQuiet)
{
    QTemporaryDir dir;
    const QString bmp = dir.filePath(QStringLiteral("ok.bmp"));
    ASSERT_TRUE(TestPicture().save(bmp, "BMP"));
    const QString text = dir.filePath(QStringLiteral("notes.bmp"));
    QFile notes(text);
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();

    const struct {
        const char* name;
        QStringList arguments;
        const char* message;
    } cases[] = {
        {"unknown option", {"-out", "png", "-bogus", bmp}, "unknown option"},
        {"missing file", {"-out", "png", dir.filePath(QStringLiteral("none.bmp"))}, "cannot read"},
        {"not a picture", {"-out", "png", text}, "cannot read"},
        {"other format", {"-out", "gif", bmp}, "format"},
        {"no -out", {bmp}, "-out"},
        {"colour out of range", {"-out", "png", "-transpcolor", "240", "300", "240", bmp}, "-transpcolor"},
        {"too many colours", {"-out", "png", "-colors", "257", bmp}, "-colors"},
        {"no file", {"-out", "png"}, "no input file"},
    };
    for (const auto& c : cases) {
        const ConverterRun loud = Convert(c.arguments);
        EXPECT_NE(loud.exitCode, 0) << c.name;
        EXPECT_TRUE(loud.err.contains(c.message)) << c.name << ": " << loud.err.toStdString();

        // The same arguments with -quiet must still fail, but print nothing on either stream.
        const ConverterRun quiet = Convert(QStringList(c.arguments) << "-quiet");
        EXPECT_NE(quiet.exitCode, 0) << c.name;
        EXPECT_TRUE(quiet.err.isEmpty() && quiet.out.isEmpty()) << c.name;
    }
    // None of the 16 failed runs may remove the BMP or write ok.png.
    EXPECT_TRUE(QFileInfo::exists(bmp)) << "a failed run deletes nothing";
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("ok.png"))));
}

}  // namespace
}  // namespace norvane
