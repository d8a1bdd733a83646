#include "kiss_recording.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "kiss_bytes.h"

namespace norvane {

void AppendKissFrame(std::vector<std::uint8_t>& out, const std::uint8_t* frame, std::size_t size)
{
    out.push_back(kFend);
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t b = frame[i];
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
    out.push_back(kFend);
}

KissRecordingFile::~KissRecordingFile() { ::close(fd_); }

std::unique_ptr<KissRecordingFile> KissRecordingFile::Open(const std::string& path, std::error_code& error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = std::error_code(errno, std::generic_category());
        return nullptr;
    }
    error.clear();
    return std::unique_ptr<KissRecordingFile>(new KissRecordingFile(fd, path));
}

bool KissRecordingFile::record(const std::uint8_t* frame, std::size_t size)
{
    escaped_.clear();
    AppendKissFrame(escaped_, frame, size);
    const std::uint8_t* next = escaped_.data();
    std::size_t left = escaped_.size();
    while (left > 0) {
        const ssize_t written = ::write(fd_, next, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            error_ = std::error_code(errno, std::generic_category());
            return false;
        }
        next += written;
        left -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace norvane
