/*
 * Reads the window program's command line in two passes. A bare core application answers --help
 * and --version before the window exists; later the window's application parses in full and turns
 * the positional arguments into absolute, clean, native log paths.
 */
#include "window_arguments.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

namespace norvane {

namespace {

// Both passes share this description, so the options they accept and the help they print match.
void DescribeCommandLine(QCommandLineParser& parser)
{
    parser.setApplicationDescription(QStringLiteral("Decodes the COM beacons in KISS log files and shows them."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("KISS log files to open as one load."),
                                 QStringLiteral("[FILE...]"));
}

}  // namespace

QStringList ParseWindowArguments(const QCoreApplication& app)
{
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    parser.process(app);
    return LogFilePaths(parser.positionalArguments(), QDir::currentPath());
}

void AnswerWithoutWindow(int& argc, char** argv)
{
    const QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    DescribeCommandLine(parser);
    // A failed parse here, such as one with Qt's own options this bare application does not know,
    // is no error; the window's full pass reports it.
    if (!parser.parse(QCoreApplication::arguments()))
        return;
    const bool answers = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
                         parser.isSet(QStringLiteral("version"));
    if (answers)
        parser.process(app);  // prints the answer and ends the program
}

QStringList LogFilePaths(const QStringList& arguments, const QString& workingDir)
{
    const QDir base(workingDir);
    QStringList paths;
    for (const QString& argument : arguments)
        paths << QDir::toNativeSeparators(QDir::cleanPath(base.absoluteFilePath(argument)));
    return paths;
}

}  // namespace norvane
