#pragma once

#include <optional>

#include <QString>

namespace norvane {

// Passwords in the desktop's keyring (through QtKeychain), never in a file
// of ours. Where the desktop has no keyring, nothing is kept: the caller
// holds the password for the session and asks again in the next one.
class PasswordKeyring {
public:
    // The password kept under `key`; nothing when there is none or no keyring.
    std::optional<QString> read(const QString& key);
    // Keeps `password` under `key`; false when there is no keyring to keep it.
    bool write(const QString& key, const QString& password);

private:
    bool missing_ = false;  // a keyring was looked for and is not there: not asked again
};

}  // namespace norvane
