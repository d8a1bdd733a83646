#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "output/csv_format.h"
#include "output/report_commands.h"
#include "output_fixture.h"

namespace norvane {
namespace {

using namespace testing;

// The fixture log opened in the window, in a folder whose name holds a dot,
// with the C locale so that the expected files hold points.
struct LoadedWindow {
    ScopedLocale locale{QLocale::c()};
    QTemporaryDir dir;
    QString logPath;
    WindowUnderTest w;

    LoadedWindow()
    {
        QDir(dir.path()).mkpath(QStringLiteral("pass.v2"));
        logPath = dir.filePath(QStringLiteral("pass.v2/fixture.kss"));
        WriteFixtureLog(logPath);
        w.Open({logPath});
    }
    QString Beside(const char* name) const { return dir.filePath(QStringLiteral("pass.v2/") + QLatin1String(name)); }
};

TEST(WriteTLMFile, WritesTheCheckedReportBesideTheLog)
{
    LoadedWindow l;
    ASSERT_EQ(l.w.state.RecordCount, 3);
    ShowRecord(*l.w.window, 2);
    Trigger(*l.w.window, "WriteTLMFile");

    const QString report = l.Beside("fixture.tlm");
    EXPECT_EQ(StatusText(*l.w.window), report + " has been written");
    EXPECT_EQ(l.w.window->reportPaths().TlmPath, report);
    EXPECT_TRUE(SameBytes("fixture.tlm", ReadBytes(report)));
}

TEST(WriteTLMFile, WritingAgainReplacesTheReport)
{
    LoadedWindow l;
    const QString report = l.Beside("fixture.tlm");
    WriteBytes(report, std::string(5000, 'x'));
    ShowRecord(*l.w.window, 2);
    Trigger(*l.w.window, "WriteTLMFile");
    Trigger(*l.w.window, "WriteTLMFile");
    EXPECT_TRUE(SameBytes("fixture.tlm", ReadBytes(report)));
}

TEST(WriteCSVFile, WritesTheCheckedFileBesideTheLog)
{
    LoadedWindow l;
    Trigger(*l.w.window, "WriteCSVFile");

    const QString csv = l.Beside("fixture.csv");
    EXPECT_EQ(StatusText(*l.w.window), csv + " has been written");
    EXPECT_EQ(l.w.window->reportPaths().CsvPath, csv);
    EXPECT_TRUE(SameBytes("fixture.csv", ReadBytes(csv)));
}

TEST(WriteCSVFile, UsesTheWindowsDecimalSeparatorInTheRecordLinesOnly)
{
    LoadedWindow l;
    ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    Trigger(*l.w.window, "WriteCSVFile");

    std::string expected = ExpectedFile("fixture.csv");
    const std::size_t headerEnd = expected.find("\r\n");
    std::replace(expected.begin() + static_cast<std::ptrdiff_t>(headerEnd), expected.end(), '.', ',');
    EXPECT_EQ(ReadBytes(l.Beside("fixture.csv")), expected);
}

TEST(WriteCSVFile, WritesTheSameBytesAsTheCommandLineDecoder)
{
    LoadedWindow l;
    Trigger(*l.w.window, "WriteCSVFile");

    QProcess decoder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    decoder.setProcessEnvironment(environment);
    decoder.start(QStringLiteral(NORVANE_DECODE_PATH), {l.logPath});
    ASSERT_TRUE(decoder.waitForFinished(20000));
    ASSERT_EQ(decoder.exitCode(), 0) << decoder.readAllStandardError().toStdString();
    EXPECT_EQ(decoder.readAllStandardOutput().toStdString(), ReadBytes(l.Beside("fixture.csv")));
}

TEST(ReportCommands, WithoutALogReadSayNoInputFileAndWriteNothing)
{
    for (const char* command : {"WriteTLMFile", "WriteCSVFile"}) {
        WindowUnderTest w;
        const QStringList before = QDir(w.programDir.path()).entryList(QDir::Files);
        Trigger(*w.window, command);
        EXPECT_EQ(StatusText(*w.window), "no input file") << command;
        EXPECT_EQ(QDir(w.programDir.path()).entryList(QDir::Files), before) << command;
        EXPECT_TRUE(w.window->reportPaths().TlmPath.isEmpty() && w.window->reportPaths().CsvPath.isEmpty());
    }
}

TEST(ReportCommands, AFolderThatIsGoneIsReportedAndEarlierReportsStay)
{
    LoadedWindow l;
    Trigger(*l.w.window, "WriteTLMFile");
    Trigger(*l.w.window, "WriteCSVFile");
    const std::string earlierReport = ReadBytes(l.Beside("fixture.tlm"));
    const std::string earlierCsv = ReadBytes(l.Beside("fixture.csv"));

    // The next log named lies in a folder that has since disappeared.
    const QString missing = l.dir.filePath(QStringLiteral("gone/pass2.kss"));
    l.w.state.InputPath = QFile::encodeName(missing).toStdString();
    const struct {
        const char* command;
        const char* extension;
    } cases[] = {{"WriteTLMFile", "tlm"}, {"WriteCSVFile", "csv"}};
    for (const auto& c : cases) {
        Trigger(*l.w.window, c.command);
        const QString target = l.dir.filePath(QStringLiteral("gone/pass2.") + QLatin1String(c.extension));
        EXPECT_EQ(StatusText(*l.w.window), target + " could not be written") << c.command;
        EXPECT_FALSE(QFileInfo::exists(target)) << c.command;
    }
    EXPECT_EQ(l.w.window->reportPaths().TlmPath, l.dir.filePath(QStringLiteral("gone/pass2.tlm")));
    EXPECT_EQ(ReadBytes(l.Beside("fixture.tlm")), earlierReport);
    EXPECT_EQ(ReadBytes(l.Beside("fixture.csv")), earlierCsv);
}

// Runs `body` with files limited to `bytes`, as on a full disk, and with the
// signal for an oversized file ignored so that the write fails instead.
template <typename Body>
void WithFileSizeLimit(rlim_t bytes, Body&& body)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    body();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

TEST(ReportCommands, AReportThatDoesNotFitLeavesTheEarlierOneWhole)
{
    LoadedWindow l;
    const std::string earlier = "an earlier report\r\n";
    for (const char* name : {"fixture.tlm", "fixture.csv"})
        WriteBytes(l.Beside(name), earlier);

    WithFileSizeLimit(64, [&] {
        Trigger(*l.w.window, "WriteTLMFile");
        EXPECT_EQ(StatusText(*l.w.window), l.Beside("fixture.tlm") + " could not be written");
        Trigger(*l.w.window, "WriteCSVFile");
        EXPECT_EQ(StatusText(*l.w.window), l.Beside("fixture.csv") + " could not be written");
    });
    EXPECT_EQ(ReadBytes(l.Beside("fixture.tlm")), earlier);
    EXPECT_EQ(ReadBytes(l.Beside("fixture.csv")), earlier);
    EXPECT_EQ(QDir(l.dir.filePath(QStringLiteral("pass.v2"))).entryList(QDir::Files).size(), 3)
        << "no temporary file is left behind";
}

TEST(DecimalSeparatorByte, TakesOneLatin1CharacterOrFallsBackToAPoint)
{
    EXPECT_EQ(DecimalSeparatorByte(QLocale::c()), '.');
    EXPECT_EQ(DecimalSeparatorByte(QLocale(QLocale::German, QLocale::Germany)), ',');
    EXPECT_EQ(DecimalSeparatorByte(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
    // Arabic uses the Arabic decimal separator U+066B, which has no Latin-1 byte.
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    if (arabic.decimalPoint().at(0).unicode() > 0xFF) {
        EXPECT_EQ(DecimalSeparatorByte(arabic), '.');
    }
}

}  // namespace
}  // namespace norvane
