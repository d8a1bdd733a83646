/*
 * Keeps the program's remembered choices in an INI file, opening a fresh QSettings for each call.
 * Every getter and setter first checks usable(). With no folder, or while the path is present but
 * not a regular file within kProgramSettingsLimit, getters return the defaults and setters write
 * nothing. Some setters create the folder first or sync at once. The rest leave the write to the
 * QSettings destructor. influx() can also rewrite its own key while reading.
 */
#include "program_settings.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cmath>

#include "sinks/influx/influx_sender.h"

namespace norvane {
namespace {

// Every key of the file. The names are those that earlier versions wrote, so
// that users' saved choices survive.
const QString kCountOnceKey = QStringLiteral("CountEachBeaconOnce");
const QString kLastFolderKey = QStringLiteral("OpenKissfile/lastFolder");
const QString kHostKey = QStringLiteral("KissServer/host");
const QString kPortKey = QStringLiteral("KissServer/port");
const QString kInfluxUrlKey = QStringLiteral("InfluxDB/url");
const QString kInfluxDatabaseKey = QStringLiteral("InfluxDB/database");
const QString kInfluxUserKey = QStringLiteral("InfluxDB/user");
const QString kTimeAxisKey = QStringLiteral("Chart/timeAxis");

const QString kCallsignKey = QStringLiteral("SatnogsDb/callsign");
const QString kLatitudeKey = QStringLiteral("SatnogsDb/latitude");
const QString kLongitudeKey = QStringLiteral("SatnogsDb/longitude");
const QString kNoradKey = QStringLiteral("SatnogsDb/noradId");
const QString kUrlKey = QStringLiteral("SatnogsDb/url");
const QString kSubmitKey = QStringLiteral("SatnogsDb/submit");

// Gives no value for a missing or non-numeric entry, an infinite or NaN one, or one beyond ±limit.
// A latitude of 91 against limit 90 is read as unset.
std::optional<double> Degrees(const QSettings& settings, const QString& key, double limit)
{
    bool isNumber = false;
    const double value = settings.value(key).toDouble(&isNumber);
    if (!isNumber || !std::isfinite(value) || std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

// Removing the key makes the next Degrees read give no value, so an unset coordinate round-trips
// as unset.
void SetOrRemove(QSettings& settings, const QString& key, const std::optional<double>& value)
{
    if (value)
        settings.setValue(key, *value);
    else
        settings.remove(key);
}

}  // namespace

ProgramSettings::ProgramSettings(const QString& folder)
    : path_(folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("norvane-decoder.conf")))
{
}

bool ProgramSettings::usable() const
{
    if (path_.isEmpty())
        return false;
    // Only the file's status is looked at: opening a FIFO would wait for a writer.
    const QFileInfo file(path_);
    // A path that does not exist yet may be created. A dangling symbolic link is not counted as
    // absent: it fails isFile() below and is refused.
    if (!file.exists() && !file.isSymLink())
        return true;
    // A directory, device or FIFO is refused. A regular file of 65536 bytes passes; one of 65537
    // bytes does not.
    return file.isFile() && file.size() <= kProgramSettingsLimit;
}

QString ProgramSettings::refusalNote() const
{
    // No note without a folder, because nothing is expected to be read then.
    if (path_.isEmpty() || usable())
        return QString();
    return QDir::toNativeSeparators(path_) + QStringLiteral(" was not read: not a regular file of at most 64 KiB");
}

bool ProgramSettings::countEachBeaconOnce() const
{
    if (!usable())
        return false;
    return QSettings(path_, QSettings::IniFormat).value(kCountOnceKey, false).toBool();
}

void ProgramSettings::setCountEachBeaconOnce(bool on)
{
    if (!usable())
        return;
    // Creates the configuration folder, so that the first write can make the file.
    QDir().mkpath(QFileInfo(path_).path());
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(kCountOnceKey, on);
    // sync() writes the change at once rather than when the QSettings is destroyed.
    settings.sync();
}

bool ProgramSettings::timeAxis() const
{
    if (!usable())
        return false;
    return QSettings(path_, QSettings::IniFormat).value(kTimeAxisKey, false).toBool();
}

void ProgramSettings::setTimeAxis(bool on)
{
    if (!usable())
        return;
    QDir().mkpath(QFileInfo(path_).path());
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(kTimeAxisKey, on);
    settings.sync();
}

QString ProgramSettings::lastLogFolder() const
{
    if (!usable())
        return QString();
    return QSettings(path_, QSettings::IniFormat).value(kLastFolderKey).toString();
}

void ProgramSettings::rememberLogFile(const QString& logPath)
{
    if (!usable())
        return;
    QSettings settings(path_, QSettings::IniFormat);
    // Stores the containing folder, not the file: "/data/logs/a.kss" is remembered as
    // "/data/logs", in native separators.
    settings.setValue(kLastFolderKey, QDir::toNativeSeparators(QFileInfo(logPath).absolutePath()));
}

RememberedConnection ProgramSettings::connection() const
{
    RememberedConnection remembered;
    if (!usable())
        return remembered;
    const QSettings settings(path_, QSettings::IniFormat);
    remembered.host = settings.value(kHostKey, remembered.host).toString();
    bool isNumber = false;
    const uint port = settings.value(kPortKey).toUInt(&isNumber);
    // A port of 0, above 65535 or not a number leaves kDefaultKissPort in place.
    if (isNumber && port >= 1 && port <= 65535)
        remembered.port = static_cast<quint16>(port);
    return remembered;
}

void ProgramSettings::setConnection(const RememberedConnection& remembered)
{
    if (!usable())
        return;
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(kHostKey, remembered.host);
    settings.setValue(kPortKey, remembered.port);
}

RememberedInflux ProgramSettings::influx() const
{
    RememberedInflux remembered;
    if (!usable())
        return remembered;
    // Not const, because a cleaned address is written back below.
    QSettings settings(path_, QSettings::IniFormat);
    remembered.url = settings.value(kInfluxUrlKey).toString();
    // An address that an earlier version kept with its password in it loses
    // the password, here and in the file.
    const std::string url = remembered.url.toStdString();
    // When WithoutUserInfo returns a different string, the stripped form replaces the stored one
    // both in the result and in the file.
    if (const std::string bare = WithoutUserInfo(url); bare != url) {
        remembered.url = QString::fromStdString(bare);
        settings.setValue(kInfluxUrlKey, remembered.url);
    }
    // A missing database key falls back to "norvane".
    remembered.database = settings.value(kInfluxDatabaseKey, remembered.database).toString();
    remembered.user = settings.value(kInfluxUserKey).toString();
    return remembered;
}

void ProgramSettings::setInflux(const RememberedInflux& remembered)
{
    if (!usable())
        return;
    QDir().mkpath(QFileInfo(path_).path());
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(kInfluxUrlKey, remembered.url);
    settings.setValue(kInfluxDatabaseKey, remembered.database);
    settings.setValue(kInfluxUserKey, remembered.user);
}

SubmissionStation ProgramSettings::station() const
{
    SubmissionStation station;
    if (!usable())
        return station;
    const QSettings settings(path_, QSettings::IniFormat);
    // The callsign is cut to at most kLongestCallsign characters before use.
    station.callsign = settings.value(kCallsignKey).toString().left(kLongestCallsign).toStdString();
    station.latitude = Degrees(settings, kLatitudeKey, 90);
    station.longitude = Degrees(settings, kLongitudeKey, 180);
    bool isNumber = false;
    const uint id = settings.value(kNoradKey).toUInt(&isNumber);
    // A NORAD id of 0 or a non-numeric one is read as unset.
    if (isNumber && id > 0)
        station.noradId = id;
    const QString url = settings.value(kUrlKey).toString();
    // An empty stored address keeps the url that SubmissionStation starts with.
    if (!url.isEmpty())
        station.url = url.toStdString();
    return station;
}

void ProgramSettings::setStation(const SubmissionStation& station)
{
    if (!usable())
        return;
    QDir().mkpath(QFileInfo(path_).path());
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(kCallsignKey, QString::fromStdString(station.callsign));
    SetOrRemove(settings, kLatitudeKey, station.latitude);
    SetOrRemove(settings, kLongitudeKey, station.longitude);
    // As with the coordinates, an unset id removes the key instead of storing 0.
    if (station.noradId)
        settings.setValue(kNoradKey, *station.noradId);
    else
        settings.remove(kNoradKey);
    settings.setValue(kUrlKey, QString::fromStdString(station.url));
}

bool ProgramSettings::submitFrames() const
{
    if (!usable())
        return false;
    return QSettings(path_, QSettings::IniFormat).value(kSubmitKey, false).toBool();
}

void ProgramSettings::setSubmitFrames(bool on)
{
    if (!usable())
        return;
    QDir().mkpath(QFileInfo(path_).path());
    QSettings settings(path_, QSettings::IniFormat);
    settings.setValue(kSubmitKey, on);
}

}  // namespace norvane
