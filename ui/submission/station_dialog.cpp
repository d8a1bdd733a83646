/*
 * Builds the Station Settings form as five line edits filled from a proposed station. Every text
 * change runs station() again, and OK is enabled only when the fields give a valid station. Ask
 * shows the dialog modally and returns station() once it is accepted.
 */
#include "station_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "sinks/submission/submission_form.h"

namespace norvane {
namespace {

// Degrees are written with a point whatever the desktop's language, as the
// database and the command line take them.
QString DegreesText(const std::optional<double>& degrees)
{
    // The 'f' format with 5 decimals always uses a point, so 52.5 gives "52.50000".
    return degrees ? QString::number(*degrees, 'f', 5) : QString();
}

// Empty: unset. Anything else must be decimal degrees within `limit`.
bool ReadDegrees(const QString& text, double limit, std::optional<double>& degrees)
{
    // Cleared first, so an empty or rejected field never leaves an earlier value behind.
    degrees.reset();
    if (text.trimmed().isEmpty())
        return true;
    degrees = StationDegrees(text.trimmed().toStdString(), limit);
    // A value that StationDegrees does not accept comes back empty, and the field then blocks the
    // whole station.
    return degrees.has_value();
}

QLineEdit* Field(QWidget* parent, const char* name, const QString& text, const QString& hint)
{
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setPlaceholderText(hint);
    return field;
}

}  // namespace

StationDialog::StationDialog(const SubmissionStation& proposed, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("StationDialog"));
    setWindowTitle(QStringLiteral("Station Settings"));

    callsign_ = Field(this, "callsign", QString::fromStdString(proposed.callsign), QStringLiteral("e.g. DL1ABC"));
    // Typing beyond the longest allowed callsign is stopped in the field itself.
    callsign_->setMaxLength(static_cast<int>(kLongestCallsign));
    latitude_ = Field(this, "latitude", DegreesText(proposed.latitude), QStringLiteral("decimal degrees, north positive"));
    longitude_ =
        Field(this, "longitude", DegreesText(proposed.longitude), QStringLiteral("decimal degrees, east positive"));
    norad_ = Field(this, "norad", proposed.noradId ? QString::number(*proposed.noradId) : QString(),
                   QStringLiteral("the satellite's catalogue number"));
    url_ = Field(this, "url", QString::fromStdString(proposed.url), QString());
    // The field is made wide enough to show the default URL, plus 24 pixels for the frame and
    // margins.
    url_->setMinimumWidth(url_->fontMetrics().horizontalAdvance(QString::fromLatin1(kSubmissionDefaultUrl)) + 24);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Callsign:"), callsign_);
    form->addRow(QStringLiteral("&Latitude:"), latitude_);
    form->addRow(QStringLiteral("L&ongitude:"), longitude_);
    form->addRow(QStringLiteral("&NORAD ID:"), norad_);
    form->addRow(QStringLiteral("Submission &URL:"), url_);

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    auto* note = new QLabel(
        QStringLiteral("Frames are submitted once callsign, position (not 0,0) and NORAD ID are set."), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    layout->addWidget(buttons_);

    for (QLineEdit* field : {callsign_, latitude_, longitude_, norad_, url_})
        connect(field, &QLineEdit::textChanged, this, &StationDialog::UpdateOk);
    // This first call makes OK match the proposed values before any edit is made.
    UpdateOk();
}

std::optional<SubmissionStation> StationDialog::station() const
{
    SubmissionStation station;
    station.callsign = callsign_->text().trimmed().toStdString();
    // An empty callsign is allowed and counts as unset; only a non-empty one must pass
    // IsStationCallsign.
    if (!station.callsign.empty() && !IsStationCallsign(station.callsign))
        return std::nullopt;
    if (!ReadDegrees(latitude_->text(), 90, station.latitude) ||
        !ReadDegrees(longitude_->text(), 180, station.longitude))
        return std::nullopt;
    const QString norad = norad_->text().trimmed();
    if (!norad.isEmpty()) {
        station.noradId = StationNoradId(norad.toStdString());
        if (!station.noradId)
            return std::nullopt;
    }
    const QString url = url_->text().trimmed();
    // An empty URL becomes the default one, so the station always carries a URL.
    station.url = url.isEmpty() ? std::string(kSubmissionDefaultUrl) : url.toStdString();
    if (station.url.rfind("http://", 0) != 0 && station.url.rfind("https://", 0) != 0)
        return std::nullopt;
    return station;
}

void StationDialog::UpdateOk() { buttons_->button(QDialogButtonBox::Ok)->setEnabled(station().has_value()); }

std::optional<SubmissionStation> StationDialog::Ask(const SubmissionStation& proposed, QWidget* parent)
{
    StationDialog dialog(proposed, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The fields are read once more after acceptance; OK was enabled only while this gave a
    // station.
    return dialog.station();
}

}  // namespace norvane
