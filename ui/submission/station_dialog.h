#pragma once

#include <optional>

#include <QDialog>

#include "sinks/submission/submission_form.h"

class QDialogButtonBox;
class QLineEdit;

namespace norvane {

// "Station Settings...": the callsign, position, satellite and server with
// which frames are submitted to the database. A field left empty stays unset.
class StationDialog : public QDialog {
    Q_OBJECT
public:
    explicit StationDialog(const SubmissionStation& proposed, QWidget* parent = nullptr);

    // The station as the fields give it; nothing while a field holds what it cannot take.
    std::optional<SubmissionStation> station() const;

    // Shows the dialog; the chosen station, or nothing when cancelled.
    static std::optional<SubmissionStation> Ask(const SubmissionStation& proposed, QWidget* parent);

private:
    void UpdateOk();

    QLineEdit* callsign_ = nullptr;
    QLineEdit* latitude_ = nullptr;
    QLineEdit* longitude_ = nullptr;
    QLineEdit* norad_ = nullptr;
    QLineEdit* url_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

}  // namespace norvane
