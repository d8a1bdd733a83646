/*
 * Builds the form that asks where points go: four fields filled from the proposed choice, a note
 * under them, and Send and Cancel buttons. Send is enabled only while the URL passes IsInfluxUrl
 * and the database is not blank, checked again on every edit of those two fields, and the note
 * changes when the URL carries user info. Ask runs the dialog modally and hands back the fields,
 * or nothing on cancel.
 */
#include "influx_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "sinks/influx/influx_sender.h"

namespace norvane {
namespace {

// Each field gets an object name so that it can be looked up by name; the proposed text is already
// in it when it is made.
QLineEdit* Field(QWidget* parent, const char* name, const QString& text)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setMinimumWidth(260);
    return field;
}

}  // namespace

InfluxDialog::InfluxDialog(const InfluxChoice& proposed, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("InfluxDialog"));
    setWindowTitle(QStringLiteral("Send to InfluxDB"));

    url_ = Field(this, "influxUrl", proposed.url);
    url_->setPlaceholderText(QStringLiteral("http://127.0.0.1:8086"));
    database_ = Field(this, "influxDatabase", proposed.database);
    user_ = Field(this, "influxUser", proposed.user);
    user_->setPlaceholderText(QStringLiteral("none"));
    password_ = Field(this, "influxPassword", proposed.password);
    // Password echo mode hides what is typed.
    password_->setEchoMode(QLineEdit::Password);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&URL:"), url_);
    form->addRow(QStringLiteral("&Database:"), database_);
    form->addRow(QStringLiteral("U&ser:"), user_);
    form->addRow(QStringLiteral("&Password:"), password_);

    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("influxPasswordNote"));
    note_->setWordWrap(true);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Send"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Only the URL and the database decide whether Send is enabled, so the user and the password
    // may stay empty.
    connect(url_, &QLineEdit::textChanged, this, &InfluxDialog::UpdateOk);
    connect(database_, &QLineEdit::textChanged, this, &InfluxDialog::UpdateOk);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note_);
    layout->addWidget(buttons_);
    // Run once here so that the button and the note already match the proposed values: an empty
    // proposal opens with Send disabled.
    UpdateOk();
}

void InfluxDialog::UpdateOk()
{
    // Trimmed, so blanks around a typed URL do not make it fail the check.
    const std::string url = url_->text().trimmed().toStdString();
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(IsInfluxUrl(url) && !database_->text().trimmed().isEmpty());
    // A password in the address would be kept in the settings file and shown in the status line.
    note_->setText(WithoutUserInfo(url) != url
                       ? QStringLiteral("Put the user and the password in their fields, not in the URL.")
                       : QStringLiteral("The password is kept in the desktop's keyring; without one, until the "
                                        "program ends."));
}

InfluxChoice InfluxDialog::choice() const
{
    // Every field but the password is trimmed, as UpdateOk checks them; blanks may belong to a
    // password, so it is kept exactly as typed.
    return {url_->text().trimmed(), database_->text().trimmed(), user_->text().trimmed(), password_->text()};
}

std::optional<InfluxChoice> InfluxDialog::Ask(const InfluxChoice& proposed, QWidget* parent)
{
    InfluxDialog dialog(proposed, parent);
    // The dialog lives on the stack, so the choice is read before it goes away.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.choice();
}

}  // namespace norvane
