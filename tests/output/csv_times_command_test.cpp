// "Write CSV File with Times": the file beside the log, the same bytes as
// norvane-decode --csv-times, and a file that pandas reads as it is meant.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "output/report_commands.h"
#include "output_fixture.h"

namespace norvane {
namespace {

using namespace testing;

// Holds a temporary directory with the fixture log opened in a window under test; `dir` is
// declared first, so it is destroyed last, after the window.
struct TimesWindow {
    QTemporaryDir dir;
    QString logPath;
    WindowUnderTest w;

    TimesWindow()
    {
        logPath = dir.filePath(QStringLiteral("fixture.kss"));
        WriteFixtureLog(logPath);
        w.Open({logPath});
    }
    // The command is expected to write next to the log, with _times added to the log's base name.
    QString TimesPath() const { return dir.filePath(QStringLiteral("fixture_times.csv")); }
};

// Runs the command-line decoder with LC_ALL set to `locale` and returns its standard output; on a
// timeout of 20 seconds or a nonzero exit it returns a message with the standard error instead,
// which then fails the comparison and shows why.
std::string DecodeCsvTimes(const QString& log, const QString& locale)
{
    QProcess decoder;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), locale);
    decoder.setProcessEnvironment(environment);
    decoder.start(QStringLiteral(NORVANE_DECODE_PATH), {QStringLiteral("--csv-times"), log});
    if (!decoder.waitForFinished(20000) || decoder.exitCode() != 0)
        return "norvane-decode failed: " + decoder.readAllStandardError().toStdString();
    return decoder.readAllStandardOutput().toStdString();
}

TEST(WriteCSVFileWithTimes, WritesBesideTheLogTheBytesOfTheCommandLineInAnyLocale)
{
    // The German locale writes decimals with a comma, so running under it and under C shows the
    // numbers do not follow the locale.
    for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
        SCOPED_TRACE(locale.name().toStdString());
        ScopedLocale scoped(locale);
        TimesWindow t;
        ASSERT_EQ(t.w.state.RecordCount, 3);
        Trigger(*t.w.window, "WriteCSVFileWithTimes");

        EXPECT_EQ(StatusText(*t.w.window), t.TimesPath() + " has been written");
        EXPECT_EQ(t.w.window->reportPaths().CsvTimesPath, t.TimesPath());
        const std::string written = ReadBytes(t.TimesPath());
        // rfind at position 0 returning 0 means the file starts with these column names.
        EXPECT_EQ(written.rfind("\"record\",\"rx_time\",\"link_path\",\"COM identifier\",", 0), 0u) << written;
        EXPECT_NE(written.find("\r\n1,2017-07-11T12:30:10Z,\""), std::string::npos) << written;
        EXPECT_NE(written.find("\r\n3,2017-07-11T12:30:30Z,\""), std::string::npos) << written;
        // A decimal point inside a value, where the German locale would put a comma.
        EXPECT_NE(written.find(",17,-54.72"), std::string::npos) << "a point, never the locale's comma";
        EXPECT_EQ(written.find(';'), std::string::npos);
        // The command line must give byte for byte what the window wrote, under either locale.
        EXPECT_EQ(DecodeCsvTimes(t.logPath, QStringLiteral("de_DE.UTF-8")), written);
        EXPECT_EQ(DecodeCsvTimes(t.logPath, QStringLiteral("C")), written);
        // Only the times file is written; the plain CSV that would sit beside it under the log's
        // own name is not.
        EXPECT_FALSE(QFileInfo::exists(t.dir.filePath(QStringLiteral("fixture.csv")))) << "the other CSV is apart";
    }
}

TEST(WriteCSVFileWithTimes, WithoutALogReadSaysNoInputFile)
{
    WindowUnderTest w;
    // A snapshot of the program directory, so the test can show the command leaves no file behind
    // there.
    const QStringList before = QDir(w.programDir.path()).entryList(QDir::Files);
    Trigger(*w.window, "WriteCSVFileWithTimes");
    EXPECT_EQ(StatusText(*w.window), "no input file");
    EXPECT_EQ(QDir(w.programDir.path()).entryList(QDir::Files), before);
    EXPECT_TRUE(w.window->reportPaths().CsvTimesPath.isEmpty());
}

// pandas reads the file with one column per header name, the times as UTC
// moments and the numbers as numbers. Skipped where no python3 has pandas.
TEST(WriteCSVFileWithTimes, PandasReadsItWithNoExtraColumn)
{
    TimesWindow t;
    Trigger(*t.w.window, "WriteCSVFileWithTimes");
    // The script exits with 77 when pandas cannot be imported, so the loop can try the next
    // interpreter; otherwise it prints the column and row counts, the first four names, the first
    // time, the first link path, the Reboots dtype, the PA Temp values and the index.
    const char* script = R"(
import sys
try:
    import pandas
except ImportError:
    sys.exit(77)
frame = pandas.read_csv(sys.argv[1])
times = pandas.to_datetime(frame["rx_time"], utc=True)
print(len(frame.columns), len(frame), list(frame.columns[:4]), str(times[0]), frame["link_path"][0],
      frame["Reboots"].dtype, frame["PA Temp"].tolist(), frame.index.tolist())
)";
    // The first python3 on the path may be one of the user's own, without
    // the system's packages.
    for (const QString& python : {QStandardPaths::findExecutable(QStringLiteral("python3")),
                                  QStringLiteral("/usr/bin/python3")}) {
        // An interpreter that is not found comes back as an empty path and is skipped, as is one
        // that cannot be run.
        if (python.isEmpty() || !QFileInfo(python).isExecutable())
            continue;
        QProcess run;
        run.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), t.TimesPath()});
        ASSERT_TRUE(run.waitForFinished(60000));
        // This interpreter has no pandas; try the next one.
        if (run.exitCode() == 77)
            continue;
        ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();
        const std::string out = run.readAllStandardOutput().toStdString();
        // 27 columns are record, rx_time and link_path plus the 24 beacon fields, and 3 rows are
        // the fixture's three records; the first time reads as a UTC moment.
        EXPECT_EQ(out.rfind("27 3 ['record', 'rx_time', 'link_path', 'COM identifier'] 2017-07-11 12:30:10+00:00 ", 0),
                  0u)
            << out;
        // A plain 0, 1, 2 index shows that pandas did not take the first column as the index,
        // which it does when rows carry more cells than the header.
        EXPECT_NE(out.find(" int64 [-13, -12, -11] [0, 1, 2]\n"), std::string::npos)
            << "numbers, and a plain index: " << out;
        // The first interpreter with pandas settles the test.
        return;
    }
    GTEST_SKIP() << "no python3 with pandas";
}

}  // namespace
}  // namespace norvane
