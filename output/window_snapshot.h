#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "decoder/telemetry_state.h"

class QProcess;
class QWidget;

namespace norvane {

// The converter's arguments for one snapshot, the BMP's path last and whole,
// in a form the converter cannot take for an option.
QStringList ConverterArguments(const QString& bmpPath);

// Where an installed or built converter may lie, in the order looked at:
// beside the program, then in the program's own libexec folder.
QStringList ConverterPlaces(const QString& programDir);

// The first of ConverterPlaces that is an executable file, then the
// converter on PATH; empty when there is none.
QString FindConverter(const QString& programDir);
QString FindConverter();

// Saves a picture of the window's client area as a BMP and has the converter
// turn it into a PNG. The converter runs on its own; its end is watched, and
// only then does the status line say how the conversion went. While it runs,
// a further snapshot is not taken: both would share one BMP.
class WindowSnapshot : public QObject {
    Q_OBJECT
public:
    struct Controls {
        QWidget* clientArea = nullptr;  // what the picture shows, from its top left corner
        QWidget* frame = nullptr;       // the picture's size; the whole client area when absent
        QWidget* check1 = nullptr;      // hidden while the picture is taken
        QWidget* command1 = nullptr;
    };

    WindowSnapshot(Controls controls, std::function<void(const QString&)> setStatus, QObject* parent = nullptr);
    ~WindowSnapshot() override;

    // The converter to start; empty means FindConverter() at every snapshot.
    void setConverterProgram(const QString& program) { converterProgram_ = program; }
    // Called when the converter cannot be started; the default shows the
    // message box.
    void setConverterMissingHandler(std::function<void()> handler) { converterMissing_ = std::move(handler); }
    // A folder that is made when a snapshot goes there and it is missing: the
    // default image folder when that is the user's pictures folder.
    void setFolderToMake(const QString& folder) { folderToMake_ = folder; }

    // The snapshot command. Neither the BMP nor the PNG may be one of
    // `logsRead`, the files of the current load.
    void Take(const TelemetryState& state, const std::vector<std::string>& logsRead);
    bool converterRunning() const { return !converter_.isNull(); }

signals:
    // The converter has ended, or could not be started.
    void converterDone();

private:
    void startConverter(const QString& bmpPath);
    void reportConversion(QProcess* process, const QString& bmpPath);
    void reportConverterMissing();

    Controls controls_;
    std::function<void(const QString&)> setStatus_;
    std::function<void()> converterMissing_;
    QString converterProgram_;
    QString folderToMake_;
    QPointer<QProcess> converter_;
    bool taking_ = false;
};

}  // namespace norvane
