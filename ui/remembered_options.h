#pragma once

#include <QString>

namespace norvane {

// The program's one settings file in the configuration folder `folder`: the
// choices below, the last log folder and the last KISS server. Empty without
// a folder.
QString RememberedSettingsFile(const QString& folder);

// The window's choices that outlive a run, kept in a file of their own in the
// user's configuration folder: conf.ini belongs to the user and is never
// written. Without a folder nothing is remembered.
class RememberedOptions {
public:
    explicit RememberedOptions(const QString& folder = QString());

    // "Count Each Beacon Once"; off until the user turns it on.
    bool countEachBeaconOnce() const;
    void setCountEachBeaconOnce(bool on);

    QString path() const { return path_; }

private:
    QString path_;
};

}  // namespace norvane
