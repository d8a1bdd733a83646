#pragma once

#include <functional>

#include <QElapsedTimer>
#include <QString>

#include "decoder/read_monitor.h"

namespace norvane {

// Keeps the window alive while a load reads: it lets events through a few
// times a second (so that Esc, "Exit" and closing the window are heard), shows
// "file k of n" and the percentage read in the status line once a load takes
// more than a moment, and stops the read when the load is to stop.
class LoadProgress : public ReadMonitor {
public:
    LoadProgress(int fileCount, std::function<void(const QString&)> showStatus, std::function<bool()> stopWanted);

    // The next file of the load begins; `index` counts from 1.
    void startFile(const QString& path, int index);

    bool KeepReading(std::uint64_t bytesRead, std::optional<std::uint64_t> expected) override;

private:
    int fileCount_;
    std::function<void(const QString&)> showStatus_;
    std::function<bool()> stopWanted_;
    QString path_;
    int index_ = 0;
    QElapsedTimer sinceEvents_;
    QElapsedTimer sinceStart_;
    qint64 statusShownAt_ = -1;
};

// "<path> (file k of n, p %)", the status line while a long load reads.
QString LoadProgressText(const QString& path, int index, int count, std::uint64_t bytesRead,
                         std::optional<std::uint64_t> expected);

}  // namespace norvane
