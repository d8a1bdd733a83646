/*
 * Proposes a target from the remembered host and port and a new recording named for the UTC
 * moment, in the last log folder or else the documents folder.
 */
#include "connection_settings.h"

#include <QDir>

namespace norvane {

LiveTarget ProposedTarget(const RememberedConnection& remembered, const QString& lastLogFolder,
                          const QString& documentsDir, const QDateTime& now)
{
    const QString folder = lastLogFolder.isEmpty() ? documentsDir : lastLogFolder;
    const QString path = QDir::toNativeSeparators(QDir(folder).filePath(DefaultRecordingName(now)));
    return {remembered.host, remembered.port, path};
}

}  // namespace norvane
