#pragma once

#include <optional>

#include <QDateTime>
#include <QDialog>
#include <QString>

class QLineEdit;
class QSpinBox;

namespace norvane {

// Where to connect and where to record what arrives.
struct LiveTarget {
    QString host;
    quint16 port = 0;
    QString recordingPath;  // empty: nothing is recorded

    // "host:port", with an IPv6 address in brackets.
    QString address() const;
};

// "norvane-YYYYMMDD-HHMMSS.kss" for the given moment, in UTC.
QString DefaultRecordingName(const QDateTime& moment);

// The small dialog of "Connect to KISS Server...": host, port and recording file.
class ConnectDialog : public QDialog {
    Q_OBJECT
public:
    ConnectDialog(const LiveTarget& proposed, QWidget* parent = nullptr);

    // What the fields hold; a recording name without a folder lies in the proposed folder.
    LiveTarget target() const;

    // Shows the dialog; no value when the user cancelled.
    static std::optional<LiveTarget> Ask(const LiveTarget& proposed, QWidget* parent);

private:
    void BrowseRecording();

    QString proposedFolder_;
    QLineEdit* host_ = nullptr;
    QSpinBox* port_ = nullptr;
    QLineEdit* recording_ = nullptr;
};

}  // namespace norvane
