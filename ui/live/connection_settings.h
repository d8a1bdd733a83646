#pragma once

#include <QDateTime>
#include <QString>

#include "connect_dialog.h"
#include "ui/program_settings.h"

namespace norvane {

// What the dialog proposes: the remembered host and port, and a new recording
// named for `now` in the folder of the last log opened or recorded, else in
// the documents folder.
LiveTarget ProposedTarget(const RememberedConnection& remembered, const QString& lastLogFolder,
                          const QString& documentsDir, const QDateTime& now);

}  // namespace norvane
