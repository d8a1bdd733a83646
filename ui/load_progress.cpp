#include "load_progress.h"

#include <QCoreApplication>

namespace norvane {
namespace {

// Events are let through this often: often enough for Esc to feel immediate,
// rarely enough to cost nothing against the decoding.
constexpr qint64 kEventsEveryMs = 50;
// Progress appears only in a load that lasts longer than this, and then
// changes no more often.
constexpr qint64 kStatusEveryMs = 250;

}  // namespace

QString LoadProgressText(const QString& path, int index, int count, std::uint64_t bytesRead,
                         std::optional<std::uint64_t> expected)
{
    QString text = QStringLiteral("%1 (file %2 of %3").arg(path).arg(index).arg(count);
    // A file that grows while it is read stays at 100 %.
    if (expected && *expected > 0)
        text += QStringLiteral(", %1 %").arg(std::min<std::uint64_t>(100, bytesRead * 100 / *expected));
    return text + QLatin1Char(')');
}

LoadProgress::LoadProgress(int fileCount, std::function<void(const QString&)> showStatus,
                           std::function<bool()> stopWanted)
    : fileCount_(fileCount), showStatus_(std::move(showStatus)), stopWanted_(std::move(stopWanted))
{
    sinceEvents_.start();
    sinceStart_.start();
}

void LoadProgress::startFile(const QString& path, int index)
{
    path_ = path;
    index_ = index;
}

bool LoadProgress::KeepReading(std::uint64_t bytesRead, std::optional<std::uint64_t> expected)
{
    if (sinceEvents_.elapsed() < kEventsEveryMs)
        return !stopWanted_();
    sinceEvents_.restart();
    const qint64 now = sinceStart_.elapsed();
    if (now >= kStatusEveryMs && (statusShownAt_ < 0 || now - statusShownAt_ >= kStatusEveryMs)) {
        showStatus_(LoadProgressText(path_, index_, fileCount_, bytesRead, expected));
        statusShownAt_ = now;
    }
    QCoreApplication::processEvents();
    return !stopWanted_();
}

}  // namespace norvane
