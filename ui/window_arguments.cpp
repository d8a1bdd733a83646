#include "window_arguments.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>

namespace norvane {

QStringList ParseWindowArguments(const QCoreApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Decodes the COM beacons in KISS log files and shows them."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("KISS log files to open as one load."),
                                 QStringLiteral("[FILE...]"));
    parser.process(app);
    return LogFilePaths(parser.positionalArguments(), QDir::currentPath());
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
