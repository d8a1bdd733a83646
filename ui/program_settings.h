#pragma once

#include <QString>

#include "decoder/kiss_server_port.h"
#include "sinks/submission/submission_form.h"

namespace norvane {

inline constexpr qint64 kProgramSettingsLimit = 64 * 1024;

// The KISS server that "Connect to KISS Server..." proposes.
struct RememberedConnection {
    QString host = QStringLiteral("127.0.0.1");
    quint16 port = kDefaultKissPort;
};

// Where "Send to InfluxDB..." sends points. The password is not here: it
// is kept in the desktop's keyring.
struct RememberedInflux {
    QString url;
    QString database = QStringLiteral("norvane");
    QString user;
};

// The program's own settings file, norvane-decoder.conf in the user's
// configuration folder: the choices that outlive a run. Every key of the file
// is read and written here. conf.ini belongs to the user and is never
// written. Without a folder nothing is remembered: the defaults are read and
// nothing is saved. The same holds while the file is anything but a regular
// file of at most kProgramSettingsLimit bytes (a FIFO would block the start,
// a huge file would be read whole into memory): it is left as it is.
class ProgramSettings {
public:
    explicit ProgramSettings(const QString& folder = QString());

    QString path() const { return path_; }

    // What the status line says when the file is there but is not read; empty
    // when it is read, or when there is none yet.
    QString refusalNote() const;

    // "Count Each Beacon Once"; off until the user turns it on.
    bool countEachBeaconOnce() const;
    void setCountEachBeaconOnce(bool on);

    // The folder of the last log opened or recorded; empty until then.
    QString lastLogFolder() const;
    void rememberLogFile(const QString& logPath);

    // "Time Axis" in the chart's menu; off until the user turns it on.
    bool timeAxis() const;
    void setTimeAxis(bool on);

    // Written only once the user has connected.
    RememberedConnection connection() const;
    void setConnection(const RememberedConnection& remembered);

    // Written only once the user has chosen a server to send points to.
    RememberedInflux influx() const;
    void setInflux(const RememberedInflux& remembered);
    // "Station Settings...": who submits frames, from where, and to which server.
    SubmissionStation station() const;
    void setStation(const SubmissionStation& station);
    // "Submit Frames to SatNOGS DB"; off until the user turns it on.
    bool submitFrames() const;
    void setSubmitFrames(bool on);

private:
    // The file may be read and written: it is a small regular file or not there yet.
    bool usable() const;

    QString path_;
};

}  // namespace norvane
