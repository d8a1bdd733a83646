/*
 * Reads and writes the remembered KISS server host and port in an INI file at the given path, and
 * builds the dialog's proposed target from them and the last log folder.
 */
#include "connection_settings.h"

#include <QDir>
#include <QSettings>

namespace norvane {
namespace {

const QString kHostKey = QStringLiteral("KissServer/host");
const QString kPortKey = QStringLiteral("KissServer/port");

}  // namespace

RememberedConnection LoadRememberedConnection(const QString& settingsPath)
{
    RememberedConnection remembered;
    if (settingsPath.isEmpty())
        return remembered;
    const QSettings settings(settingsPath, QSettings::IniFormat);
    // A missing host key keeps the default host.
    remembered.host = settings.value(kHostKey, remembered.host).toString();
    bool isNumber = false;
    const uint port = settings.value(kPortKey).toUInt(&isNumber);
    // The port is taken only when the stored value reads as an unsigned number from 1 to 65535; a
    // missing key, text, 0 or 70000 all leave the default port.
    if (isNumber && port >= 1 && port <= 65535)
        remembered.port = static_cast<quint16>(port);
    return remembered;
}

void SaveRememberedConnection(const QString& settingsPath, const RememberedConnection& remembered)
{
    if (settingsPath.isEmpty())
        return;
    QSettings settings(settingsPath, QSettings::IniFormat);
    settings.setValue(kHostKey, remembered.host);
    settings.setValue(kPortKey, remembered.port);
}

LiveTarget ProposedTarget(const RememberedConnection& remembered, const QString& lastLogFolder,
                          const QString& documentsDir, const QDateTime& now)
{
    // An empty last log folder falls back to the documents folder. The file name comes from
    // DefaultRecordingName for now, and the path is given native separators.
    const QString folder = lastLogFolder.isEmpty() ? documentsDir : lastLogFolder;
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(DefaultRecordingName(now)));
    return {remembered.host, remembered.port, path};
}

}  // namespace norvane
