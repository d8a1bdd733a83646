/*
 * Implements the real dialogs behind the prompts seam, plus the helpers they share: the open
 * dialog's filter, the message-box title, and the length of a multi-file choice, which ChoiceFits
 * checks against kChoiceRoom.
 */
#include "user_prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace norvane {

std::optional<QStringList> DialogPrompts::ChooseLogFiles(QWidget* parent, const QString& startFolder)
{
    const QStringList paths = QFileDialog::getOpenFileNames(parent, QString(), startFolder, LogFileFilter());
    // An empty list from the dialog means the user cancelled, so it becomes no value rather than
    // an empty choice.
    if (paths.isEmpty())
        return std::nullopt;
    QStringList native;
    for (const QString& path : paths)
        native << QDir::toNativeSeparators(path);
    return native;
}

void DialogPrompts::ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    QMessageBox box(icon, ProgramTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

QString LogFileFilter()
{
    // "*" rather than "*.*": names here need not hold a dot.
    return QStringLiteral("Log Files (*.kss);;Text Files (*.txt);;SatNOGS Exports (*.csv *.json);;All Files (*)");
}

QString ProgramTitle() { return QStringLiteral("Norvane Telemetry Decoder"); }

qsizetype ChoiceMeasure(const QStringList& paths)
{
    // A single file counts as its full path and one NUL, with no separate final NUL.
    if (paths.size() == 1)
        return paths.front().size() + 1;
    if (paths.isEmpty())
        return 1;
    // One dialog returns names of one directory: the directory once, then
    // the bare names.
    qsizetype measure = QFileInfo(paths.front()).path().size() + 1;
    // Only the first path supplies the directory. For C:/logs/a.kss and C:/logs/bb.kss: 7+1 for
    // the directory, then 5+1 and 6+1 for the names, giving 21, and the final NUL makes 22.
    for (const QString& path : paths)
        measure += QFileInfo(path).fileName().size() + 1;
    return measure + 1;
}

}  // namespace norvane
