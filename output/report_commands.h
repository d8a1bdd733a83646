#pragma once

#include <string>
#include <vector>

#include <QString>

#include "decoder/telemetry_state.h"
#include "output/tlm_format.h"

namespace norvane {

// Where the last reports went; owned by the window, empty at start.
struct ReportPaths {
    QString TlmPath;
    QString CsvPath;
    QString CsvTimesPath;
};

// Writes the TLM report beside the log file read last and returns the text
// for the status line. The file is replaced atomically: when it cannot be
// written, an earlier report of that name stays as it was. A report that
// would land on one of `logsRead`, the files of the current load, is not
// written, so that no log is ever replaced by its own report.
QString WriteTLMFile(const TelemetryState& state, const ShownFields& shown, const std::vector<std::string>& logsRead,
                     ReportPaths& paths);

// The same for the CSV file, with numbers written with `decimalSeparator`.
QString WriteCSVFile(const TelemetryState& state, char decimalSeparator, const std::vector<std::string>& logsRead,
                     ReportPaths& paths);

// The same for the CSV file with receive times, <log name>_times.csv.
QString WriteCSVFileWithTimes(const TelemetryState& state, const std::vector<std::string>& logsRead,
                              ReportPaths& paths);

// The status text for an output file that is one of the logs read.
QString OneOfTheLogsStatus(const QString& path);

// A text of the window as the TLM report stores it: UTF-8.
std::string ReportText(const QString& text);

}  // namespace norvane
