/*
 * Appends frames to a KISS log file. Each frame is escaped and wrapped in FENDs, either whole
 * through record or in parts through openFrame, extendFrame and closeFrame. Open checks the path
 * but creates no file; a missing file is created on the first write. Every write fills one reused
 * buffer and loops until all its bytes are out.
 */
#include "kiss_recording.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "kiss_bytes.h"

namespace norvane {
namespace {

class RecordingCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "recording"; }
    // Only code 1 is made, so every value gives the same message.
    std::string message(int) const override { return "not a regular file"; }
};

std::error_code NotARegularFile()
{
    static const RecordingCategory category;
    return {1, category};
}

std::error_code LastError() { return {errno, std::generic_category()}; }

// A FEND becomes FESC TFEND and a FESC becomes FESC TFESC, so no bare FEND is left inside a frame;
// bytes C0 41 come out as DB DC 41.
void AppendEscaped(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t size)
{
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = bytes[i];
        if (b == kFend) {
            out.push_back(kFesc);
            out.push_back(kTfend);
        } else if (b == kFesc) {
            out.push_back(kFesc);
            out.push_back(kTfesc);
        } else {
            out.push_back(b);
        }
    }
}

// Opens a regular file for appending. O_NONBLOCK keeps a FIFO put in the
// file's place from holding the open until a reader comes; it changes
// nothing for a regular file.
int OpenForAppend(const std::string& path, int create, std::error_code& error)
{
    // create is either 0 or O_CREAT; mode 0666 is still reduced by the umask.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NONBLOCK | create, 0666);
    if (fd < 0) {
        error = LastError();
        return -1;
    }
    struct stat info {};
    // The check is made on the opened descriptor, so it judges what was actually opened rather
    // than what the path named at an earlier stat.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? std::make_error_code(std::errc::is_a_directory) : NotARegularFile();
        ::close(fd);
        return -1;
    }
    return fd;
}

std::string FolderOf(const std::string& path)
{
    // "a/b/log" gives "a/b", "/log" gives "/", and "log" gives ".".
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

void AppendKissFrame(std::vector<std::uint8_t>& out, const std::uint8_t* frame, std::size_t size)
{
    out.push_back(kFend);
    AppendEscaped(out, frame, size);
    out.push_back(kFend);
}

KissRecordingFile::~KissRecordingFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

std::unique_ptr<KissRecordingFile> KissRecordingFile::Open(const std::string& path, std::error_code& error)
{
    error.clear();
    struct stat info {};
    int fd = -1;
    // An existing path must be a regular file; a missing one is accepted only when its folder
    // could take a new file.
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode))
            error = std::make_error_code(std::errc::is_a_directory);
        else if (!S_ISREG(info.st_mode))
            error = NotARegularFile();
        else
            fd = OpenForAppend(path, 0, error);  // an existing log is opened now, which changes nothing in it
    } else if (errno != ENOENT) {
        // errno here comes from the stat call above.
        error = LastError();
    } else if (::faccessat(AT_FDCWD, FolderOf(path).c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
        error = LastError();  // the folder is missing or takes no new file
    }
    if (error)
        return nullptr;
    // fd stays -1 for a file not yet there, and writeEscaped opens it with O_CREAT on the first
    // write.
    return std::unique_ptr<KissRecordingFile>(new KissRecordingFile(fd, path));
}

bool KissRecordingFile::record(const std::uint8_t* frame, std::size_t size)
{
    // escaped_ is reused from call to call, so its capacity grows once and is kept.
    escaped_.clear();
    AppendKissFrame(escaped_, frame, size);
    return writeEscaped();
}

bool KissRecordingFile::openFrame(const std::uint8_t* bytes, std::size_t size)
{
    // openFrame writes the leading FEND and the first bytes, extendFrame adds bytes with no FEND,
    // and closeFrame adds the closing one; together they give the same bytes as record.
    escaped_.assign(1, kFend);
    AppendEscaped(escaped_, bytes, size);
    return writeEscaped();
}

bool KissRecordingFile::extendFrame(const std::uint8_t* bytes, std::size_t size)
{
    escaped_.clear();
    AppendEscaped(escaped_, bytes, size);
    return writeEscaped();
}

bool KissRecordingFile::closeFrame()
{
    escaped_.assign(1, kFend);
    return writeEscaped();
}

bool KissRecordingFile::writeEscaped()
{
    if (fd_ < 0) {
        // On failure error_ holds the reason and fd_ stays -1, so the next write tries the open
        // again.
        fd_ = OpenForAppend(path_, O_CREAT, error_);
        if (fd_ < 0)
            return false;
    }
    const std::uint8_t* next = escaped_.data();
    std::size_t left = escaped_.size();
    while (left > 0) {
        // A short write moves the pointer on and the loop writes the rest; EINTR retries the same
        // bytes.
        const ssize_t written = ::write(fd_, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // error_ keeps the reason; the bytes written before the failure stay in the file.
            error_ = LastError();
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace norvane
