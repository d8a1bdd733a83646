/*
 * Keeps the folder of the last opened log under one key in an INI settings file whose path comes
 * from RememberedSettingsFile; when that path is empty, both calls do nothing.
 */
#include "last_log_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include "remembered_options.h"

namespace norvane {
namespace {

const QString kKey = QStringLiteral("OpenKissfile/lastFolder");

}  // namespace

LastLogFolder::LastLogFolder(const QString& settingsDir)
    : settingsFile_(RememberedSettingsFile(settingsDir))
{
}

QString LastLogFolder::folder() const
{
    if (settingsFile_.isEmpty())
        return QString();
    // A new QSettings on each call reads the file as it is now; a missing key gives an empty
    // string.
    return QSettings(settingsFile_, QSettings::IniFormat).value(kKey).toString();
}

void LastLogFolder::rememberLogFile(const QString& logPath)
{
    if (settingsFile_.isEmpty())
        return;
    QSettings settings(settingsFile_, QSettings::IniFormat);
    // The file's folder, not the file, is kept, with native separators.
    settings.setValue(kKey, QDir::toNativeSeparators(QFileInfo(logPath).absolutePath()));
}

}  // namespace norvane
