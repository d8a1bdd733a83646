#pragma once

#include <optional>

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace norvane {

// Where points go, as the user gives it.
struct InfluxChoice {
    QString url;
    QString database;
    QString user;
    QString password;
};

// "Send to InfluxDB...": asks for the server, the database, the user and the
// password, proposing the last choices.
class InfluxDialog : public QDialog {
    Q_OBJECT
public:
    explicit InfluxDialog(const InfluxChoice& proposed, QWidget* parent = nullptr);

    InfluxChoice choice() const;

    // Shows the dialog; nothing when the user cancels.
    static std::optional<InfluxChoice> Ask(const InfluxChoice& proposed, QWidget* parent);

private:
    void UpdateOk();

    QLineEdit* url_ = nullptr;
    QLineEdit* database_ = nullptr;
    QLineEdit* user_ = nullptr;
    QLineEdit* password_ = nullptr;
    QLabel* note_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace norvane
