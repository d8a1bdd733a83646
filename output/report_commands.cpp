/*
 * Writes the TLM report and the two CSV reports beside the input log and returns the status line
 * for each. All three report writers follow the same steps: no input path gives "no input file";
 * the report path is derived from the input path and stored in `paths`; a path that is the same
 * file as one of the logs read is refused; otherwise the bytes go through SaveAtomically, and
 * WrittenStatus words the outcome.
 */
#include "report_commands.h"

#include <QFile>
#include <QLocale>

#include "output/atomic_save.h"
#include "output/csv_format.h"
#include "output/csv_times.h"
#include "output/native_path.h"
#include "output/output_paths.h"
#include "output/same_file.h"

namespace norvane {

namespace {

const QString kNoInputFile = QStringLiteral("no input file");

// True only when the device took every byte; a short write or an error result of -1 counts as
// failure, so the save callback returns false.
bool WriteAll(QIODevice& file, const std::string& bytes)
{
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

}  // namespace

QString OneOfTheLogsStatus(const QString& path) { return path + QStringLiteral(" is one of the logs read; not written"); }

QString WriteTLMFile(const TelemetryState& state, const ShownFields& shown, const std::vector<std::string>& logsRead,
                     ReportPaths& paths)
{
    if (state.InputPath.empty())
        return kNoInputFile;
    const std::string path = ReportPath(state.InputPath, ".tlm");
    // The path is stored before the same-file check, so the window knows the report's name even
    // when it is refused.
    paths.TlmPath = NativePath(path);
    if (IsOneOfTheFiles(path, logsRead))
        return OneOfTheLogsStatus(paths.TlmPath);
    // The whole report is built in memory first; the file is then opened only to receive finished
    // text.
    const std::string report = TlmReport(state, shown);
    const bool written = SaveAtomically(paths.TlmPath, [&](QIODevice& file) { return WriteAll(file, report); });
    return WrittenStatus(paths.TlmPath, written);
}

QString WriteCSVFile(const TelemetryState& state, char decimalSeparator, const std::vector<std::string>& logsRead,
                     ReportPaths& paths)
{
    if (state.InputPath.empty())
        return kNoInputFile;
    const std::string path = ReportPath(state.InputPath, ".csv");
    paths.CsvPath = NativePath(path);
    if (IsOneOfTheFiles(path, logsRead))
        return OneOfTheLogsStatus(paths.CsvPath);
    const bool written = SaveAtomically(paths.CsvPath, [&](QIODevice& file) {
        bool ok = true;
        // Once one line fails, `ok && ...` short-circuits, so no later line is written and the
        // callback returns false.
        WriteCsv(state, decimalSeparator, [&](const std::string& line) { ok = ok && WriteAll(file, line); });
        return ok;
    });
    return WrittenStatus(paths.CsvPath, written);
}

QString WriteCSVFileWithTimes(const TelemetryState& state, const std::vector<std::string>& logsRead,
                              ReportPaths& paths)
{
    if (state.InputPath.empty())
        return kNoInputFile;
    // The suffix replaces the extension itself, so this report gets a name of its own and never
    // replaces the plain CSV.
    const std::string path = ReportPath(state.InputPath, "_times.csv");
    paths.CsvTimesPath = NativePath(path);
    if (IsOneOfTheFiles(path, logsRead))
        return OneOfTheLogsStatus(paths.CsvTimesPath);
    const bool written = SaveAtomically(paths.CsvTimesPath, [&](QIODevice& file) {
        bool ok = true;
        WriteCsvTimes(state, [&](const std::string& line) { ok = ok && WriteAll(file, line); });
        return ok;
    });
    return WrittenStatus(paths.CsvTimesPath, written);
}

// The QString's UTF-8 bytes, copied into a std::string.
std::string ReportText(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace norvane
