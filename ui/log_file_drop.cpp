/*
 * Filters drag and drop events on the window. Drag enter and move events are accepted only when
 * every URL is a local file that is no folder, and a drop of such files emits logFilesDropped with
 * native paths. All three kinds of event are consumed whatever the outcome; every other event goes
 * on to QObject.
 */
#include "log_file_drop.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace norvane {

LogFileDrop::LogFileDrop(QWidget* window) : QObject(window)
{
    window->setAcceptDrops(true);
    window->installEventFilter(this);
}

QStringList LogFileDrop::DroppedLogFiles(const QMimeData* data)
{
    if (!data || !data->hasUrls())
        return {};
    QStringList paths;
    for (const QUrl& url : data->urls()) {
        // A folder is a local URL too, but no log.
        if (!url.isLocalFile() || QFileInfo(url.toLocalFile()).isDir())
            return {};
        paths << QDir::toNativeSeparators(url.toLocalFile());
    }
    return paths;
}

bool LogFileDrop::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (DroppedLogFiles(drag->mimeData()).isEmpty())
            drag->ignore();
        else
            drag->acceptProposedAction();
        // Returning true consumes the event either way, so the window itself never handles the
        // drag.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList paths = DroppedLogFiles(drop->mimeData());
        if (paths.isEmpty()) {
            drop->ignore();
            return true;
        }
        drop->acceptProposedAction();
        emit logFilesDropped(paths);
        return true;
    }
    default:
        // Events other than dragging and dropping pass on untouched.
        return QObject::eventFilter(watched, event);
    }
}

}  // namespace norvane
