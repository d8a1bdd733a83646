/*
 * Drives the window's report commands end to end. A fixture log is written, opened in a real
 * window, and the TLM and CSV commands are triggered by name; the status text, the paths the
 * window keeps and the bytes on disk are then checked against expected files. Other tests run the
 * command-line decoder as a separate process under several locales and require its CSV output to
 * match the window's byte for byte. The rest cover refusals: no log loaded, a folder that has
 * gone, a file size limit, and a report name that leads to a log that was read. Each failed write
 * must leave earlier files and the folder as they were.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "output/csv_format.h"
#include "output/decimal_separator.h"
#include "output/report_commands.h"
#include "output_fixture.h"

namespace norvane {
namespace {

using namespace testing;

// The fixture log opened in the window, in a folder whose name holds a dot,
// with the C locale so that the expected files hold points.
struct LoadedWindow {
    // Declared first, so the locale is set before the window opens and restored only after the
    // window is destroyed.
    ScopedLocale locale{QLocale::c()};
    QTemporaryDir dir;
    QString logPath;
    WindowUnderTest w;

    LoadedWindow()
    {
        // The dot in pass.v2 checks that the reports replace the file's extension and not text
        // after a dot in a folder name.
        QDir(dir.path()).mkpath(QStringLiteral("pass.v2"));
        logPath = dir.filePath(QStringLiteral("pass.v2/fixture.kss"));
        WriteFixtureLog(logPath);
        w.Open({logPath});
    }
    // Path of a file in the log's own folder, where both reports are written.
    QString Beside(const char* name) const { return dir.filePath(QStringLiteral("pass.v2/") + QLatin1String(name)); }
};

TEST(WriteTLMFile, WritesTheCheckedReportBesideTheLog)
{
    LoadedWindow l;
    ASSERT_EQ(l.w.state.RecordCount, 3);
    // Shows the third record before writing, since the report's field values come from the record
    // on display.
    ShowRecord(*l.w.window, 2);
    Trigger(*l.w.window, "WriteTLMFile");

    const QString report = l.Beside("fixture.tlm");
    EXPECT_EQ(StatusText(*l.w.window), report + " has been written");
    // The window keeps the target path in reportPaths; it must be the same path the status line
    // names.
    EXPECT_EQ(l.w.window->reportPaths().TlmPath, report);
    EXPECT_TRUE(SameBytes("fixture.tlm", ReadBytes(report)));
}

TEST(WriteTLMFile, WritingAgainReplacesTheReport)
{
    LoadedWindow l;
    const QString report = l.Beside("fixture.tlm");
    // A 5000-byte file, longer than the report, must be replaced and not overwritten in place; the
    // second write shows that writing again gives the same bytes.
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
    // Set after the window has opened, so the separator must be read when the file is written, not
    // when the log is loaded.
    ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    Trigger(*l.w.window, "WriteCSVFile");

    std::string expected = ExpectedFile("fixture.csv");
    // Only points after the first CR LF become commas, which leaves the header line as it is.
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
    // LC_ALL=C makes the decoder use points, matching the C locale this window runs under.
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    decoder.setProcessEnvironment(environment);
    decoder.start(QStringLiteral(NORVANE_DECODE_PATH), {l.logPath});
    // Waits twenty seconds at most, so a decoder that hangs fails the test instead of blocking it.
    ASSERT_TRUE(decoder.waitForFinished(20000));
    ASSERT_EQ(decoder.exitCode(), 0) << decoder.readAllStandardError().toStdString();
    EXPECT_EQ(decoder.readAllStandardOutput().toStdString(), ReadBytes(l.Beside("fixture.csv")));
}

TEST(ReportCommands, WithoutALogReadSayNoInputFileAndWriteNothing)
{
    for (const char* command : {"WriteTLMFile", "WriteCSVFile"}) {
        WindowUnderTest w;
        // A fresh window has no input path; the program folder's file list must be the same after
        // each command, so neither command creates a file.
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
    // The input path is set directly, so no log has to be read from the missing folder.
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
    // Both writes fail, yet the window still keeps the TLM path it tried.
    EXPECT_EQ(l.w.window->reportPaths().TlmPath, l.dir.filePath(QStringLiteral("gone/pass2.tlm")));
    EXPECT_EQ(ReadBytes(l.Beside("fixture.tlm")), earlierReport);
    EXPECT_EQ(ReadBytes(l.Beside("fixture.csv")), earlierCsv);
}

TEST(ReportCommands, AReportThatDoesNotFitLeavesTheEarlierOneWhole)
{
    LoadedWindow l;
    const std::string earlier = "an earlier report\r\n";
    for (const char* name : {"fixture.tlm", "fixture.csv"})
        WriteBytes(l.Beside(name), earlier);

    // Under a 64-byte file size limit both reports overflow, and the earlier 19-byte contents must
    // survive.
    WithFileSizeLimit(64, [&] {
        Trigger(*l.w.window, "WriteTLMFile");
        EXPECT_EQ(StatusText(*l.w.window), l.Beside("fixture.tlm") + " could not be written");
        Trigger(*l.w.window, "WriteCSVFile");
        EXPECT_EQ(StatusText(*l.w.window), l.Beside("fixture.csv") + " could not be written");
    });
    EXPECT_EQ(ReadBytes(l.Beside("fixture.tlm")), earlier);
    EXPECT_EQ(ReadBytes(l.Beside("fixture.csv")), earlier);
    // The folder must still hold only the log and the two earlier files, so no partly written
    // temporary file is left.
    EXPECT_EQ(QDir(l.dir.filePath(QStringLiteral("pass.v2"))).entryList(QDir::Files).size(), 3)
        << "no temporary file is left behind";
}

// A log read whose report would land on it, in the three ways a name can
// lead to the same file.
enum class SameFileBy { Path, HardLink, SymbolicLink };

TEST(ReportCommands, AReportThatWouldReplaceALogReadIsNotWritten)
{
    const struct {
        const char* name;
        SameFileBy by;
    } ways[] = {{"same path", SameFileBy::Path}, {"hard link", SameFileBy::HardLink},
                {"symbolic link", SameFileBy::SymbolicLink}};
    const struct {
        const char* command;
        const char* extension;
    } commands[] = {{"WriteTLMFile", ".tlm"}, {"WriteCSVFile", ".csv"}};
    // Each way of reaching the log is tried with each command, in a fresh folder every time.
    for (const auto& way : ways) {
        for (const auto& command : commands) {
            const std::string label = std::string(way.name) + ", " + command.command;
            QTemporaryDir dir;
            const QString report = dir.filePath(QStringLiteral("pass") + QLatin1String(command.extension));
            // With the same path, the log itself bears the report's name.
            const QString log = way.by == SameFileBy::Path ? report : dir.filePath(QStringLiteral("pass.kss"));
            WriteFixtureLog(log);
            if (way.by == SameFileBy::HardLink) {
                // A hard link gives the report name the log's own file, so the two names differ as
                // text but lead to the same data.
                ASSERT_EQ(::link(QFile::encodeName(log).constData(), QFile::encodeName(report).constData()), 0);
            }
            if (way.by == SameFileBy::SymbolicLink) {
                ASSERT_TRUE(QFile::link(log, report));
            }
            const std::string logBytes = ReadBytes(log);

            WindowUnderTest w;
            w.Open({log});
            ASSERT_EQ(w.state.RecordCount, 3) << label;
            Trigger(*w.window, command.command);

            EXPECT_EQ(StatusText(*w.window), report + " is one of the logs read; not written") << label;
            EXPECT_EQ(ReadBytes(log), logBytes) << label << ": the log is unchanged";
            // The symbolic link must still be a link afterwards: the command neither replaced it
            // with a file nor wrote through it.
            EXPECT_EQ(QFileInfo(report).isSymLink(), way.by == SameFileBy::SymbolicLink) << label;
            EXPECT_EQ(ReadBytes(report), logBytes) << label << ": the report's name still leads to the log";
            // One file when the log bears the report's name, two names otherwise.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), way.by == SameFileBy::Path ? 1 : 2)
                << label << ": nothing else is written";
        }
    }
}

// Whether `bytes` are well-formed UTF-8.
bool IsUtf8(const std::string& bytes)
{
    // Decodes the whole string statelessly; any malformed sequence sets the error flag or shows up
    // as U+FFFD.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(QByteArray::fromStdString(bytes));
    return !decoder.hasError() && !text.contains(QChar::ReplacementCharacter);
}

TEST(WriteTLMFile, WritesTheLocalesDigitsAndDateWordsAsUtf8)
{
    const QLocale locales[] = {QLocale(QLocale::Korean, QLocale::SouthKorea), QLocale(QLocale::Persian, QLocale::Iran),
                               QLocale(QLocale::Arabic, QLocale::Egypt), QLocale(QLocale::German, QLocale::Germany)};
    for (const QLocale& locale : locales) {
        LoadedWindow l;
        ScopedLocale shown(locale);
        ShowRecord(*l.w.window, 2);
        // Field 1 as the panel shows it under this locale, with its digits and date words; the
        // report must contain the same text in UTF-8.
        const QString timestamp = l.w.window->fieldValueText(1);
        Trigger(*l.w.window, "WriteTLMFile");

        const std::string report = ReadBytes(l.Beside("fixture.tlm"));
        EXPECT_TRUE(IsUtf8(report)) << locale.name().toStdString();
        EXPECT_NE(report.find(timestamp.toUtf8().toStdString()), std::string::npos)
            << locale.name().toStdString() << ": the report lacks the panel's " << timestamp.toStdString();
        // No question mark may stand in for a character that could not be written.
        EXPECT_EQ(report.find('?'), std::string::npos) << locale.name().toStdString();
    }
}

TEST(WriteCSVFile, AgreesWithTheCommandLineDecoderUnderEveryLocale)
{
    // A locale that the C library can load, built into a private folder: a
    // separator outside Latin-1 (U+066B) whatever the C library's data say.
    QTemporaryDir built;
    // localedef builds fa_IR.UTF-8 into the temporary folder, and LOCPATH below points the
    // decoder's C library at that folder.
    const QString buildPersian = QStringLiteral("localedef -i fa_IR -f UTF-8 '%1/fa_IR.UTF-8' >/dev/null 2>&1")
                                     .arg(built.path());
    const bool persianBuilt = std::system(buildPersian.toLocal8Bit().constData()) == 0;
    EXPECT_TRUE(persianBuilt) << "localedef could not build fa_IR.UTF-8 (is the package locales installed?)";

    // Named in LANG but installed nowhere (no country has the code ZZ): the C
    // library falls back to C, Qt takes the language's own separator.
    EXPECT_EQ(std::setlocale(LC_NUMERIC, "de_ZZ.UTF-8"), nullptr);
    std::setlocale(LC_NUMERIC, "C");

    // separator is the byte both outputs must use; Persian and Arabic expect a point because their
    // separator has no Latin-1 byte, and an empty LANG means C.
    const struct {
        const char* lang;
        char separator;
    } cases[] = {
        {"de_ZZ.UTF-8", ','}, {"de_DE.UTF-8", ','}, {"fa_IR.UTF-8", '.'}, {"ar_EG.UTF-8", '.'},
        {"ko_KR.UTF-8", '.'}, {"fr_FR.UTF-8", ','}, {"en_US.UTF-8", '.'}, {"C.UTF-8", '.'},
        {"", '.'},
    };
    for (const auto& c : cases) {
        LoadedWindow l;
        // The window's locale is the one Qt derives from LANG; in this
        // process it is set directly.
        const QString name = QString::fromLatin1(c.lang).section(u'.', 0, 0);
        ScopedLocale windowLocale(name.isEmpty() ? QLocale::c() : QLocale(name));
        Trigger(*l.w.window, "WriteCSVFile");
        const std::string windowCsv = ReadBytes(l.Beside("fixture.csv"));
        // The fixture CSV holds the value -54.725, and finding it with this case's separator shows
        // which byte the window used.
        EXPECT_NE(windowCsv.find(std::string(";-54") + c.separator + "725;"), std::string::npos) << c.lang;

        QProcess decoder;
        // An empty environment instead of the system's, so only LANG and LOCPATH reach the
        // decoder.
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("LANG"), QString::fromLatin1(c.lang));
        environment.insert(QStringLiteral("LOCPATH"), built.path());
        decoder.setProcessEnvironment(environment);
        decoder.start(QStringLiteral(NORVANE_DECODE_PATH), {l.logPath});
        ASSERT_TRUE(decoder.waitForFinished(20000)) << c.lang;
        ASSERT_EQ(decoder.exitCode(), 0) << c.lang << ": " << decoder.readAllStandardError().toStdString();
        EXPECT_EQ(decoder.readAllStandardOutput().toStdString(), windowCsv) << "LANG=" << c.lang;
    }
}

TEST(DecimalSeparatorByte, TakesOneLatin1CharacterOrFallsBackToAPoint)
{
    EXPECT_EQ(DecimalSeparatorByte(QLocale::c()), '.');
    EXPECT_EQ(DecimalSeparatorByte(QLocale(QLocale::German, QLocale::Germany)), ',');
    EXPECT_EQ(DecimalSeparatorByte(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
    // Arabic uses the Arabic decimal separator U+066B, which has no Latin-1 byte.
    const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
    // Checked only where Qt's Arabic data give a separator above 0xFF; otherwise the fallback is
    // never reached.
    if (arabic.decimalPoint().at(0).unicode() > 0xFF) {
        EXPECT_EQ(DecimalSeparatorByte(arabic), '.');
    }
}

}  // namespace
}  // namespace norvane
