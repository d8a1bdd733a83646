#pragma once

#include <QString>

namespace norvane {

// The folder of the last log opened, kept in the program's settings file so
// that the "Open Kissfile" dialog starts there in the next run too.
class LastLogFolder {
public:
    // `settingsDir` holds the settings file; it is made when first needed.
    explicit LastLogFolder(const QString& settingsDir);

    // Empty until a log has been opened.
    QString folder() const;
    void rememberLogFile(const QString& logPath);

private:
    QString settingsFile_;
};

}  // namespace norvane
