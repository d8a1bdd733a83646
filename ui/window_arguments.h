#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace norvane {

// The window program's command line: Qt's own options are taken out by the
// application first; what remains is --help, --version and the log files.
// Prints help, version or an error and ends the program where the command
// line asks for it; otherwise returns the log files to open.
QStringList ParseWindowArguments(const QCoreApplication& app);

// Answers --help and --version, and ends the program, before the window's
// application is built: they then need no display. Returns when the command
// line asks for the window, or holds Qt's own options, which only the
// window's application knows.
void AnswerWithoutWindow(int& argc, char** argv);

// The files as the "Open Kissfile" dialog would return them: absolute and
// clean, so that the status line and the reports name the same paths.
QStringList LogFilePaths(const QStringList& arguments, const QString& workingDir);

}  // namespace norvane
