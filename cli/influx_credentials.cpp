/*
 * Finds the InfluxDB user and password from the options, the environment or a password file.
 * ReadInfluxCredentials picks the source in order: given file, INFLUX_PASSWORD, then a credential
 * file in $CREDENTIALS_DIRECTORY. ReadPasswordFile opens the file without blocking, checks the
 * opened descriptor with fstat, then reads at most one byte past the limit and keeps a single
 * line. OpenFile closes the descriptor on each of its returns. Every refusal names the file and
 * what is wrong, never its content.
 */
#include "cli/influx_credentials.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace norvane {
namespace {

std::string ModeText(mode_t mode)
{
    char text[8];
    // Keeps the permission bits only and prints four octal digits, e.g. mode 0100644 gives "0644".
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

// Closes the descriptor on every way out.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile()
    {
        // A failed open leaves -1 here, which is not closed.
        if (fd_ >= 0)
            ::close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

// The default lookup; ReadInfluxCredentials takes another, so tests need not set the process
// environment.
const char* ProcessEnvironment(const char* name) { return std::getenv(name); }

PasswordFileRead ReadPasswordFile(const std::string& path, PasswordFileUsers users)
{
    const auto refused = [&](const std::string& what) { return PasswordFileRead{{}, "password file '" + path + "' " + what}; };
    // Not blocking, so that a FIFO in its place cannot hold the start.
    const OpenFile file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (file.fd() < 0)
        return refused(std::string("cannot be read: ") + std::strerror(errno));
    // The file opened is the one looked at: its name may point elsewhere by now.
    struct stat about {};
    if (::fstat(file.fd(), &about) != 0)
        return refused(std::string("cannot be read: ") + std::strerror(errno));
    if (!S_ISREG(about.st_mode))
        return refused("is not a regular file");
    // OwnerOnly refuses any group or other bit (077); OwnerAndGroup refuses only the others' bits
    // (007), so 0440 passes and 0444 is refused.
    const mode_t forbidden = users == PasswordFileUsers::OwnerOnly ? 077 : 007;
    if ((about.st_mode & forbidden) != 0)
        return refused("has mode " + ModeText(about.st_mode) + ": others than its owner may use it; chmod 600 it");
    if (static_cast<std::size_t>(about.st_size) > kPasswordFileLimit)
        return refused("is longer than 4 KiB");

    // One byte over the limit: when the loop fills it, e.g. 4097 bytes, the file is longer than
    // allowed, even if it grew after fstat.
    std::string text(kPasswordFileLimit + 1, '\0');
    std::size_t size = 0;
    while (size < text.size()) {
        const ssize_t got = ::read(file.fd(), text.data() + size, text.size() - size);
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return refused(std::string("cannot be read: ") + std::strerror(errno));
        }
        size += static_cast<std::size_t>(got);
    }
    text.resize(size);
    if (text.size() > kPasswordFileLimit)
        return refused("is longer than 4 KiB");
    // One "\n", then one "\r" are stripped, so "pw\r\n" gives "pw"; any newline, carriage return
    // or NUL left means more than one line.
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    if (!text.empty() && text.back() == '\r')
        text.pop_back();
    if (text.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
        return refused("holds more than one line");
    // Checked after stripping, so a file holding only a line end is empty.
    if (text.empty())
        return refused("is empty");
    return {std::move(text), {}};
}

InfluxCredentialsRead ReadInfluxCredentials(const std::string& user, const std::string& passwordFile,
                                            EnvironmentLookup environment)
{
    InfluxCredentialsRead read;
    const auto variable = [&](const char* name) {
        const char* value = environment(name);
        return value ? std::string(value) : std::string();
    };
    read.credentials.user = user.empty() ? variable("INFLUX_USERNAME") : user;

    std::string path = passwordFile;
    PasswordFileUsers users = PasswordFileUsers::OwnerOnly;
    if (path.empty()) {
        // An empty INFLUX_PASSWORD counts as unset and falls through to the credentials directory.
        read.credentials.password = variable("INFLUX_PASSWORD");
        if (!read.credentials.password.empty()) {
            read.passwordFrom = "INFLUX_PASSWORD";
            return read;
        }
        // What a service's LoadCredential=influx-password:FILE gives it.
        const std::string folder = variable("CREDENTIALS_DIRECTORY");
        // No password from anywhere is no problem: the credentials go without one.
        if (folder.empty())
            return read;
        path = folder + "/influx-password";
        users = PasswordFileUsers::OwnerAndGroup;
        struct stat about {};
        // A missing credential file means no password; any other lstat failure goes on to
        // ReadPasswordFile, which reports it.
        if (::lstat(path.c_str(), &about) != 0 && errno == ENOENT)
            return read;
    }
    PasswordFileRead file = ReadPasswordFile(path, users);
    read.credentials.password = std::move(file.password);
    read.problem = std::move(file.problem);
    // passwordFrom is set only when the file gave a password.
    if (read.problem.empty())
        read.passwordFrom = path;
    return read;
}

}  // namespace norvane
