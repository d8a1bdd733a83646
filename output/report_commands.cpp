#include "report_commands.h"

#include <QFile>
#include <QLocale>

#include "output/atomic_save.h"
#include "output/csv_format.h"
#include "output/native_path.h"
#include "output/output_paths.h"

namespace norvane {

namespace {

const QString kNoInputFile = QStringLiteral("no input file");

bool WriteAll(QIODevice& file, const std::string& bytes)
{
    return file.write(bytes.data(), static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

}  // namespace

QString WriteTLMFile(const TelemetryState& state, const ShownFields& shown, ReportPaths& paths)
{
    if (state.InputPath.empty())
        return kNoInputFile;
    paths.TlmPath = NativePath(ReportPath(state.InputPath, ".tlm"));
    const std::string report = TlmReport(state, shown);
    const bool written = SaveAtomically(paths.TlmPath, [&](QIODevice& file) { return WriteAll(file, report); });
    return WrittenStatus(paths.TlmPath, written);
}

QString WriteCSVFile(const TelemetryState& state, char decimalSeparator, ReportPaths& paths)
{
    if (state.InputPath.empty())
        return kNoInputFile;
    paths.CsvPath = NativePath(ReportPath(state.InputPath, ".csv"));
    const bool written = SaveAtomically(paths.CsvPath, [&](QIODevice& file) {
        bool ok = true;
        WriteCsv(state, decimalSeparator, [&](const std::string& line) { ok = ok && WriteAll(file, line); });
        return ok;
    });
    return WrittenStatus(paths.CsvPath, written);
}

char DecimalSeparatorByte(const QLocale& locale)
{
    const QString point = locale.decimalPoint();
    if (point.size() == 1 && point.at(0).unicode() <= 0xFF)
        return static_cast<char>(point.at(0).unicode());
    return '.';
}

std::string Latin1Bytes(const QString& text) { return text.toLatin1().toStdString(); }

}  // namespace norvane
