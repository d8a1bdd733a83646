#pragma once

#include <QString>

#include "decoder/telemetry_state.h"
#include "output/tlm_format.h"

class QLocale;

namespace norvane {

// Where the last reports went; owned by the window, empty at start.
struct ReportPaths {
    QString TlmPath;
    QString CsvPath;
};

// Writes the TLM report beside the log file read last and returns the text
// for the status line. The file is replaced atomically: when it cannot be
// written, an earlier report of that name stays as it was.
QString WriteTLMFile(const TelemetryState& state, const ShownFields& shown, ReportPaths& paths);

// The same for the CSV file, with numbers written with `decimalSeparator`.
QString WriteCSVFile(const TelemetryState& state, char decimalSeparator, ReportPaths& paths);

// The locale's decimal separator as one Latin-1 byte, or '.' when the
// locale's separator is not a single Latin-1 character.
char DecimalSeparatorByte(const QLocale& locale);

// A text as the reports store it: one byte per character, Latin-1.
std::string Latin1Bytes(const QString& text);

}  // namespace norvane
