/*
 * Low-level file helpers for the disk queues: error codes, a size and type check, loops that write
 * all bytes and read at an offset despite interruptions, a backward search for a line's start, and
 * opening a queue file twice. An append descriptor and a read/write descriptor share one flock
 * (FileLock on the append descriptor), and cutting off a trailing partial line takes that lock so
 * that no append lands between measuring and truncating.
 */
#include "queue_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace norvane::queue_file {
namespace {

class QueueErrors : public std::error_category {
public:
    const char* name() const noexcept override { return "queue"; }
    // Every code of this category gives the same message; only code 1 is made, by NotARegularFile.
    std::string message(int) const override { return "it is not a regular file"; }
};

}  // namespace

std::error_code LastError() { return {errno, std::generic_category()}; }

std::error_code NotARegularFile()
{
    static const QueueErrors category;
    return {1, category};
}

bool IsRegularFile(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

std::uint64_t FileSize(int fd)
{
    struct stat info {};
    // A failed fstat gives 0, the same as an empty file.
    return ::fstat(fd, &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
}

bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t wrote = ::write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as failure, so the loop cannot spin forever.
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

ssize_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t at)
{
    ssize_t got = 0;
    do
        got = ::pread(fd, into, size, static_cast<off_t>(at));
    while (got < 0 && errno == EINTR);
    return got;
}

// Scans back from `offset` in 4096-byte chunks for the last line end before it. With the file
// "ab\ncd" and offset 5, it finds '\n' at 2 and returns 3. It returns 0 when there is none, and
// `offset` unchanged when a read fails.
std::uint64_t LineStart(int fd, std::uint64_t offset)
{
    char chunk[4096];
    std::uint64_t end = offset;
    while (end > 0) {
        const std::uint64_t from = end > sizeof chunk ? end - sizeof chunk : 0;
        const ssize_t got = ReadAt(fd, chunk, static_cast<std::size_t>(end - from), from);
        if (got <= 0)
            return offset;
        for (ssize_t i = got; i > 0; --i)
            if (chunk[i - 1] == '\n')
                return from + static_cast<std::uint64_t>(i);
        end = from;
    }
    return 0;
}

bool MakeFolders(const std::string& dir, std::error_code& error)
{
    // Starting at 1 skips the leading '/' of an absolute path: "/a/b" makes "/a", then "/a/b".
    // Folders that already exist are passed over.
    for (std::size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && dir[at] != '/')
            continue;
        const std::string part = dir.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            error = LastError();
            return false;
        }
    }
    return true;
}

bool OpenQueueFile(const std::string& path, int& appendFd, int& fileFd, std::error_code& error)
{
    appendFd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    // O_NONBLOCK keeps a FIFO from blocking the open. For a write-only open of a FIFO with no
    // reader, that shows as ENXIO.
    if ((appendFd < 0 && errno == ENXIO) || (appendFd >= 0 && !IsRegularFile(appendFd))) {
        error = NotARegularFile();
        return false;
    }
    if (appendFd >= 0)
        fileFd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    // When the first open fails, `fileFd` is never assigned, so this test relies on the caller's
    // -1, and errno is still the one from the first open.
    if (fileFd < 0) {
        error = LastError();
        return false;
    }
    return true;
}

bool CutOffCutLine(int appendFd, int fileFd, std::error_code& error)
{
    // Held so that no append lands between measuring the size and truncating.
    const FileLock lock(appendFd);
    const std::uint64_t size = FileSize(fileFd);
    const std::uint64_t whole = LineStart(fileFd, size);
    // `whole` equals `size` for an empty file or one that ends in a line end, and then nothing is
    // truncated.
    if (whole != size && ::ftruncate(fileFd, static_cast<off_t>(whole)) != 0) {
        error = LastError();
        return false;
    }
    return true;
}

FileLock::FileLock(int fd) : fd_(fd)
{
    // Waits for the exclusive lock, trying again when a signal interrupts the wait.
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
}

FileLock::~FileLock() { ::flock(fd_, LOCK_UN); }

}  // namespace norvane::queue_file
