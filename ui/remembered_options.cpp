/*
 * Keeps one remembered choice in an INI file named norvane-decoder.conf inside the given folder.
 * Each read or write opens that file anew through QSettings; with an empty folder, reads give
 * false and writes do nothing.
 */
#include "remembered_options.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace norvane {
namespace {

const QString kCountOnceKey = QStringLiteral("CountEachBeaconOnce");

}  // namespace

QString RememberedSettingsFile(const QString& folder)
{
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("norvane-decoder.conf"));
}

RememberedOptions::RememberedOptions(const QString& folder) : path_(RememberedSettingsFile(folder)) {}

bool RememberedOptions::countEachBeaconOnce() const
{
    if (path_.isEmpty())
        return false;
    return QSettings(path_, QSettings::IniFormat).value(kCountOnceKey, false).toBool();
}

void RememberedOptions::setCountEachBeaconOnce(bool on)
{
    if (path_.isEmpty())
        return;
    // The folder may not exist yet on the first write, so it is made first.
    QDir().mkpath(QFileInfo(path_).path());
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(kCountOnceKey, on);
    settings.sync();
}

}  // namespace norvane
