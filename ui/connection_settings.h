#pragma once

#include <QDateTime>
#include <QString>

#include "connect_dialog.h"

namespace norvane {

// What "Connect to KISS Server..." remembers across runs. It lives in the
// program's own settings file in the user's configuration folder, written
// only once the user has connected; conf.ini is never touched.
struct RememberedConnection {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = 8001;
    QString folder;  // of the last recording; empty until one was made
};

QString ConnectionSettingsPath(const QString& configDir);
RememberedConnection LoadRememberedConnection(const QString& settingsPath);
void SaveRememberedConnection(const QString& settingsPath, const RememberedConnection& remembered);

// What the dialog proposes: the remembered host and port, and a new recording
// named for `now` in the folder of the last log opened or recorded in this run,
// else the remembered folder, else the documents folder.
LiveTarget ProposedTarget(const RememberedConnection& remembered, const QString& lastLogPath,
                          const QString& documentsDir, const QDateTime& now);

}  // namespace norvane
