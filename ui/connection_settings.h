#pragma once

#include <QDateTime>
#include <QString>

#include "connect_dialog.h"
#include "decoder/kiss_server_port.h"

namespace norvane {

// The host and port that "Connect to KISS Server..." remembers across runs,
// in the program's own settings file in the user's configuration folder
// (written only once the user has connected; conf.ini is never touched). The
// recording's folder is remembered as the folder of the last log.
struct RememberedConnection {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = kDefaultKissPort;
};

// An empty path remembers nothing: the defaults are loaded, nothing is saved.
RememberedConnection LoadRememberedConnection(const QString& settingsPath);
void SaveRememberedConnection(const QString& settingsPath, const RememberedConnection& remembered);

// What the dialog proposes: the remembered host and port, and a new recording
// named for `now` in the folder of the last log opened or recorded, else in
// the documents folder.
LiveTarget ProposedTarget(const RememberedConnection& remembered, const QString& lastLogFolder,
                          const QString& documentsDir, const QDateTime& now);

}  // namespace norvane
