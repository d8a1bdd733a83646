#pragma once

#include <QObject>
#include <QStringList>

class QMimeData;

namespace norvane {

// Lets a window take log files dropped on it from a file manager. Installed as
// an event filter on the window (which it sets to accept drops); a drag that
// carries anything but local files is refused before it can be dropped.
class LogFileDrop : public QObject {
    Q_OBJECT
public:
    explicit LogFileDrop(QWidget* window);

    // The local files a drag carries; empty when it carries anything else too.
    static QStringList DroppedLogFiles(const QMimeData* data);

signals:
    void logFilesDropped(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

}  // namespace norvane
