#include "connection_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace norvane {
namespace {

const QString kHostKey = QStringLiteral("KissServer/host");
const QString kPortKey = QStringLiteral("KissServer/port");
const QString kFolderKey = QStringLiteral("KissServer/recordingFolder");

}  // namespace

QString ConnectionSettingsPath(const QString& configDir)
{
    return QDir(configDir).filePath(QStringLiteral("norvane-decoder.ini"));
}

RememberedConnection LoadRememberedConnection(const QString& settingsPath)
{
    RememberedConnection remembered;
    const QSettings settings(settingsPath, QSettings::IniFormat);
    remembered.host = settings.value(kHostKey, remembered.host).toString();
    bool isNumber = false;
    const uint port = settings.value(kPortKey).toUInt(&isNumber);
    if (isNumber && port >= 1 && port <= 65535)
        remembered.port = static_cast<quint16>(port);
    remembered.folder = settings.value(kFolderKey).toString();
    return remembered;
}

void SaveRememberedConnection(const QString& settingsPath, const RememberedConnection& remembered)
{
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.setValue(kHostKey, remembered.host);
    settings.setValue(kPortKey, remembered.port);
    settings.setValue(kFolderKey, remembered.folder);
}

LiveTarget ProposedTarget(const RememberedConnection& remembered, const QString& lastLogPath,
                          const QString& documentsDir, const QDateTime& now)
{
    QString folder = documentsDir;
    if (!lastLogPath.isEmpty())
        folder = QFileInfo(lastLogPath).absolutePath();
    else if (!remembered.folder.isEmpty())
        folder = remembered.folder;
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(DefaultRecordingName(now)));
    return {remembered.host, remembered.port, path};
}

}  // namespace norvane
