/*
 * Asks for the KISS server's host and port and for an optional recording file. A relative
 * recording name is resolved against the folder of the proposed recording path. The Connect button
 * is enabled only while the host is not blank. Ask runs the dialog modally and returns the target,
 * or nothing on cancel; target() also takes brackets off an IPv6 host that was typed with them,
 * and address() puts them back.
 */
#include "connect_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "ui/user_prompts.h"

namespace norvane {

QString LiveTarget::address() const
{
    // A colon means an IPv6 host, which is bracketed so the port stays apart: "::1" on port 8001
    // gives "[::1]:8001".
    const QString shownHost = host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host;
    return QStringLiteral("%1:%2").arg(shownHost).arg(port);
}

QString DefaultRecordingName(const QDateTime& moment)
{
    // The time is taken in UTC, so the name does not depend on the local zone, and names sort in
    // time order.
    return QStringLiteral("norvane-%1.kss").arg(moment.toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

ConnectDialog::ConnectDialog(const LiveTarget& proposed, QWidget* parent)
    : QDialog(parent), proposedFolder_(QFileInfo(proposed.recordingPath).path())
{
    setObjectName(QStringLiteral("ConnectDialog"));
    setWindowTitle(QStringLiteral("Connect to KISS Server"));

    host_ = new QLineEdit(proposed.host, this);
    host_->setObjectName(QStringLiteral("HostBox"));
    host_->setAccessibleName(QStringLiteral("Host"));

    port_ = new QSpinBox(this);
    port_->setObjectName(QStringLiteral("PortBox"));
    port_->setAccessibleName(QStringLiteral("Port"));
    // The range keeps the value within quint16 for the cast in target().
    port_->setRange(1, 65535);
    port_->setValue(proposed.port);

    recording_ = new QLineEdit(QDir::toNativeSeparators(proposed.recordingPath), this);
    recording_->setObjectName(QStringLiteral("RecordingBox"));
    recording_->setAccessibleName(QStringLiteral("Recording file"));
    recording_->setPlaceholderText(QStringLiteral("nothing is recorded"));
    recording_->setMinimumWidth(360);
    recording_->setCursorPosition(recording_->text().size());  // the file's name is what changes
    auto* browse = new QPushButton(QStringLiteral("Browse..."), this);
    browse->setObjectName(QStringLiteral("BrowseButton"));
    connect(browse, &QPushButton::clicked, this, &ConnectDialog::BrowseRecording);
    auto* recordingRow = new QHBoxLayout;
    recordingRow->addWidget(recording_);
    recordingRow->addWidget(browse);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Connect"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A host is needed; an empty recording field is a choice of its own.
    connect(host_, &QLineEdit::textChanged, this, [buttons](const QString& text) {
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!text.trimmed().isEmpty());
    });
    // Set once from the proposal as well, since textChanged does not fire for the starting text.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!proposed.host.trimmed().isEmpty());

    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Host:"), host_);
    form->addRow(QStringLiteral("Port:"), port_);
    form->addRow(QStringLiteral("Recording file:"), recordingRow);
    form->addRow(buttons);
    // A fixed size keeps the dialog at the size of its form.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

LiveTarget ConnectDialog::target() const
{
    QString host = host_->text().trimmed();
    // An IPv6 address may be typed as it is written beside a port.
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    LiveTarget chosen{host, static_cast<quint16>(port_->value()), {}};
    const QString recording = recording_->text().trimmed();
    if (!recording.isEmpty())
        chosen.recordingPath = QDir::toNativeSeparators(QDir(proposedFolder_).absoluteFilePath(recording));
    return chosen;
}

void ConnectDialog::BrowseRecording()
{
    // Going through target() means a typed relative name opens the file dialog in the proposed
    // folder.
    const QString current = target().recordingPath;
    const QString start = current.isEmpty() ? proposedFolder_ : current;
    // The recording is appended to, never overwritten: no question about replacing the file.
    const QString chosen = QFileDialog::getSaveFileName(this, QStringLiteral("Recording file"), start,
                                                        QStringLiteral("Log Files (*.kss);;All Files (*)"), nullptr,
                                                        QFileDialog::DontConfirmOverwrite);
    // A cancelled file dialog returns an empty string, which leaves the field as it was.
    if (!chosen.isEmpty())
        recording_->setText(QDir::toNativeSeparators(chosen));
}

std::optional<LiveTarget> ConnectDialog::Ask(const LiveTarget& proposed, QWidget* parent)
{
    ConnectDialog dialog(proposed, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.target();
}

}  // namespace norvane
