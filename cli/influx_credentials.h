#pragma once

#include <string>

namespace norvane {

// Who the points are sent as, when the InfluxDB server asks.
struct InfluxCredentials {
    std::string user;      // "" for none
    std::string password;  // "" for none
};

struct InfluxCredentialsRead {
    InfluxCredentials credentials;
    // Where the password came from, to be told: the file's name,
    // "INFLUX_PASSWORD", or "" when there is none.
    std::string passwordFrom;
    // Why they could not be read: a settings error that names the file and
    // what is wrong with it, never the password. "" when they were read.
    std::string problem;
};

// Looks up an environment variable: nullptr when it is not set.
using EnvironmentLookup = const char* (*)(const char* name);
const char* ProcessEnvironment(const char* name);

// The user and password for InfluxDB. The user is `user` (--influx-user)
// when given, else INFLUX_USERNAME. The password comes from
// `passwordFile` (--influx-password-file) when given, else from
// INFLUX_PASSWORD, else from the file influx-password in
// $CREDENTIALS_DIRECTORY, where systemd puts what LoadCredential= loads for
// a service; none when none of them gives one. A password file must be a
// regular file that neither group nor others may read or write, of at most
// 4 KiB and one line (its line end is not part of the password): a password
// kept anywhere else could be read by others.
InfluxCredentialsRead ReadInfluxCredentials(const std::string& user, const std::string& passwordFile,
                                            EnvironmentLookup environment = ProcessEnvironment);

struct PasswordFileRead {
    std::string password;
    std::string problem;  // as for InfluxCredentialsRead
};

// Who besides its owner may use a password file before it is refused.
enum class PasswordFileUsers {
    OwnerOnly,
    // A credential the service manager hands over: it may share it with the
    // service's group through an access list (mode 0440), never with others.
    OwnerAndGroup,
};

// The password held by the file at `path`, as ReadInfluxCredentials reads it.
PasswordFileRead ReadPasswordFile(const std::string& path, PasswordFileUsers users = PasswordFileUsers::OwnerOnly);

// The longest password file read.
inline constexpr std::size_t kPasswordFileLimit = 4 * 1024;

}  // namespace norvane
