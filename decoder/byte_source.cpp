#include "byte_source.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvane {
namespace {

std::error_code LastError() { return {errno ? errno : EIO, std::generic_category()}; }

constexpr std::size_t kReadChunk = 64 * 1024;

}  // namespace

FdSource::~FdSource()
{
    if (owned_)
        ::close(fd_);
}

std::unique_ptr<FdSource> FdSource::Open(const std::string& path, FileKinds kinds, std::error_code& error)
{
    // Without O_NONBLOCK, opening a FIFO that has no writer would wait for one;
    // the kind is checked on the opened file, so that the path cannot be
    // swapped between the test and the open.
    const int flags = O_RDONLY | O_CLOEXEC | (kinds == FileKinds::RegularOnly ? O_NONBLOCK : 0);
    int fd;
    do {
        errno = 0;
        fd = ::open(path.c_str(), flags);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        error = LastError();
        return nullptr;
    }
    auto source = std::make_unique<FdSource>(fd, true);

    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        error = LastError();
        return nullptr;
    }
    // Reading a directory fails only at the first read; say so at the open.
    if (S_ISDIR(info.st_mode)) {
        error = std::make_error_code(std::errc::is_a_directory);
        return nullptr;
    }
    if (S_ISREG(info.st_mode)) {
        source->expectedSize_ = static_cast<std::uint64_t>(info.st_size);
    } else if (kinds == FileKinds::RegularOnly) {
        error = std::make_error_code(std::errc::invalid_argument);
        return nullptr;
    }
    if (flags & O_NONBLOCK)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    error.clear();
    return source;
}

std::size_t FdSource::read(std::uint8_t* buffer, std::size_t size, std::error_code& error)
{
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, size);
        if (got >= 0) {
            error.clear();
            return static_cast<std::size_t>(got);
        }
        if (errno != EINTR) {
            error = LastError();
            return 0;
        }
    }
}

ReadResult ReadPieces(ByteSource& source, ReadMonitor* monitor,
                      const std::function<void(const std::uint8_t*, std::size_t)>& onPiece)
{
    std::vector<std::uint8_t> chunk(kReadChunk);
    const std::optional<std::uint64_t> expected = source.expectedSize();
    std::uint64_t done = 0;
    for (;;) {
        std::error_code error;
        const std::size_t got = source.read(chunk.data(), chunk.size(), error);
        if (error)
            return {ReadEnd::ReadFailed, error};
        if (got == 0)
            return {};
        onPiece(chunk.data(), got);
        done += got;
        if (monitor && !monitor->KeepReading(done, expected))
            return {ReadEnd::Stopped, {}};
    }
}

}  // namespace norvane
