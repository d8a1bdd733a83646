#pragma once

#include <optional>

#include <QMessageBox>
#include <QStringList>

class QWidget;

namespace norvane {

// The window's dialogs, behind one seam so that tests hand in a choice or a
// cancel and read the messages instead of facing modal windows.
class UserPrompts {
public:
    virtual ~UserPrompts() = default;

    // Full paths of the chosen log files; no value when the user cancelled.
    // The dialog starts in `startFolder`, or where it likes when that is empty.
    virtual std::optional<QStringList> ChooseLogFiles(QWidget* parent, const QString& startFolder) = 0;
    // A message box with an OK button, titled with the program's title.
    virtual void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) = 0;
};

// The real dialogs: QFileDialog and QMessageBox.
class DialogPrompts : public UserPrompts {
public:
    std::optional<QStringList> ChooseLogFiles(QWidget* parent, const QString& startFolder) override;
    void ShowMessage(QWidget* parent, const QString& text, QMessageBox::Icon icon) override;
};

// The open dialog's file-type filter, in QFileDialog's form.
QString LogFileFilter();

// The title of message boxes that name none of their own.
QString ProgramTitle();

// Room for a choice of log files, in characters: the directory and every
// chosen name each followed by one NUL, and one final NUL; a single file is
// its full path and one NUL.
inline constexpr qsizetype kChoiceRoom = 2048;
qsizetype ChoiceMeasure(const QStringList& paths);
inline bool ChoiceFits(const QStringList& paths) { return ChoiceMeasure(paths) <= kChoiceRoom; }

}  // namespace norvane
