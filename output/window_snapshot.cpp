/*
 * Takes a window snapshot in two stages. Take checks the input and target paths, hides two
 * controls, grabs the client area, and saves it atomically as a BMP. It then starts the converter
 * as a child QProcess. That process's finished or errorOccurred signal sets the final status,
 * clears `converter_` and emits converterDone. While `converter_` is set, or while `taking_` is
 * true, Take does nothing. The destructor waits briefly for any converter still running.
 */
#include "window_snapshot.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QScopedValueRollback>
#include <QStandardPaths>
#include <QWidget>

#include "output/atomic_save.h"
#include "output/native_path.h"
#include "output/output_paths.h"
#include "output/report_commands.h"
#include "output/same_file.h"

namespace norvane {

namespace {

const QString kConverterName = QStringLiteral("nconvert");

// The PNG path the converter is expected to write; reportConversion checks that this file exists.
QString PngPathOf(const QString& bmpPath)
{
    return NativePath(WithExtension(NativeBytes(bmpPath), ".png"));
}

// Hides a control for the lifetime of the guard and then restores it, so the
// controls come back whichever way the command ends.
class HiddenWhile {
public:
    // The visibility at construction is remembered, so a control that was already hidden stays
    // hidden afterwards; a null widget is ignored.
    explicit HiddenWhile(QWidget* widget) : widget_(widget), wasVisible_(widget && !widget->isHidden())
    {
        if (widget_)
            widget_->hide();
    }
    ~HiddenWhile()
    {
        if (widget_ && wasVisible_)
            widget_->show();
    }
    HiddenWhile(const HiddenWhile&) = delete;
    HiddenWhile& operator=(const HiddenWhile&) = delete;

private:
    // A QPointer becomes null if the control is destroyed while the guard lives, so the destructor
    // then does nothing.
    QPointer<QWidget> widget_;
    bool wasVisible_;
};

}  // namespace

QStringList ConverterArguments(const QString& bmpPath)
{
    return {QStringLiteral("-out"),    QStringLiteral("png"), QStringLiteral("-transpcolor"),
            QStringLiteral("240"),     QStringLiteral("240"), QStringLiteral("240"),
            QStringLiteral("-colors"), QStringLiteral("256"), QStringLiteral("-quiet"),
            QStringLiteral("-D"),      NativePath(NotAnOption(NativeBytes(bmpPath)))};
}

QStringList ConverterPlaces(const QString& programDir)
{
    const QDir dir(programDir);
    // Two places are searched: the program's own directory, then a path relative to it fixed at
    // build time; cleanPath folds any ".." segments.
    return {dir.filePath(kConverterName),
            QDir::cleanPath(dir.filePath(QStringLiteral(NORVANE_CONVERTER_DIR_FROM_BIN "/") + kConverterName))};
}

QString FindConverter(const QString& programDir)
{
    for (const QString& place : ConverterPlaces(programDir)) {
        const QFileInfo info(place);
        // The entry must be a regular file and executable, so a directory with the converter's
        // name is skipped.
        if (info.isFile() && info.isExecutable())
            return place;
    }
    // Falls back to a PATH search, which returns empty when nothing is found.
    return QStandardPaths::findExecutable(kConverterName);
}

QString FindConverter() { return FindConverter(QCoreApplication::applicationDirPath()); }

WindowSnapshot::WindowSnapshot(Controls controls, std::function<void(const QString&)> setStatus, QObject* parent)
    : QObject(parent), controls_(controls), setStatus_(std::move(setStatus))
{
}

WindowSnapshot::~WindowSnapshot()
{
    // A converter still at work is given a moment to finish its PNG rather
    // than being killed with the window.
    for (QProcess* process : findChildren<QProcess*>()) {
        // Disconnecting first keeps the finished handler from running on this object while it is
        // being destroyed. A converter still running after 3000 ms is destroyed along with its
        // parent.
        process->disconnect(this);
        process->waitForFinished(3000);
    }
}

void WindowSnapshot::Take(const TelemetryState& state, const std::vector<std::string>& logsRead)
{
    // A click while the picture is taken (events run once before the
    // capture) or while the converter works would share its BMP.
    if (taking_ || converterRunning())
        return;
    if (state.InputPath.empty()) {
        setStatus_(QStringLiteral("no input file"));
        return;
    }
    const std::string bmpBytes = SnapshotPath(state.ImagePath, state.InputPath);
    const QString bmpPath = NativePath(bmpBytes);
    // The converter writes the PNG and then deletes the BMP: neither may be a log.
    for (const std::string& output : {bmpBytes, WithExtension(bmpBytes, ".png")}) {
        if (IsOneOfTheFiles(output, logsRead)) {
            setStatus_(OneOfTheLogsStatus(NativePath(output)));
            return;
        }
    }
    // The folder is only made when the snapshot's own image folder is exactly `folderToMake_`.
    if (!folderToMake_.isEmpty() && NativePath(state.ImagePath) == folderToMake_)
        QDir().mkpath(folderToMake_);
    bool saved = false;
    {
        // Restores `taking_` on every exit from this block, so the guard against nested snapshots
        // cannot stay stuck.
        const QScopedValueRollback<bool> taking(taking_, true);
        HiddenWhile hideCheck(controls_.check1);
        HiddenWhile hideButton(controls_.command1);
        // Lets the hide take effect before the grab, so the two controls are absent from the
        // picture.
        QCoreApplication::processEvents();
        // With a frame, the area starts at the client area's top left corner and has the frame's
        // size; without one, it is the whole client rectangle.
        const QRect area = controls_.frame ? QRect(QPoint(0, 0), controls_.frame->size()) : controls_.clientArea->rect();
        // Converting to RGB888 drops any alpha channel before the BMP is written.
        const QImage picture = controls_.clientArea->grab(area).toImage().convertToFormat(QImage::Format_RGB888);
        saved = SaveAtomically(bmpPath, [&](QIODevice& file) { return picture.save(&file, "BMP"); });
        setStatus_(bmpPath + (saved ? QStringLiteral(" saved") : QStringLiteral(" could not be saved")));
    }
    // The converter only runs on a BMP that was actually saved.
    if (saved)
        startConverter(bmpPath);
}

void WindowSnapshot::startConverter(const QString& bmpPath)
{
    // An empty `converterProgram_` means the search runs on every snapshot, so a converter
    // installed later is still found.
    const QString program = converterProgram_.isEmpty() ? FindConverter() : converterProgram_;
    if (program.isEmpty()) {
        reportConverterMissing();
        return;
    }
    // Parenting to this lets the destructor find the process; setting `converter_` makes
    // converterRunning() true until one of the handlers clears it.
    auto* process = new QProcess(this);
    converter_ = process;
    process->setProgram(program);
    process->setArguments(ConverterArguments(bmpPath));
    // The converter's output is discarded, so nothing has to read its pipes.
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    connect(process, &QProcess::finished, this, [this, process, bmpPath] { reportConversion(process, bmpPath); });
    connect(process, &QProcess::errorOccurred, this, [this, process](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;  // a crash also ends in finished()
        // When the converter could not start, finished never arrives, so this branch clears the
        // state and emits converterDone through reportConverterMissing.
        converter_ = nullptr;
        process->deleteLater();
        reportConverterMissing();
    });
    process->start();
}

void WindowSnapshot::reportConversion(QProcess* process, const QString& bmpPath)
{
    const QString pngPath = PngPathOf(bmpPath);
    // A conversion counts only if the process exited normally with code 0 and the PNG file is
    // present; otherwise the status names the BMP.
    const bool converted = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0 &&
                           QFileInfo(pngPath).isFile();
    converter_ = nullptr;
    // Deleted later because this runs inside the process's own signal.
    process->deleteLater();
    setStatus_(converted ? pngPath + QStringLiteral(" converted and saved")
                         : bmpPath + QStringLiteral(" saved, conversion failed"));
    emit converterDone();
}

void WindowSnapshot::reportConverterMissing()
{
    // A handler set by the caller replaces the message box, which is parented to the snapshot's
    // window.
    if (converterMissing_) {
        converterMissing_();
    } else {
        QWidget* window = controls_.clientArea ? controls_.clientArea->window() : nullptr;
        QMessageBox::information(window, QStringLiteral("Error"), QStringLiteral("nconvert.exe not found"));
    }
    emit converterDone();
}

}  // namespace norvane
