#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

namespace norvane {

// Where frames received live are kept as they arrive.
class FrameRecorder {
public:
    virtual ~FrameRecorder() = default;
    // Keeps one de-escaped frame (command byte first); false when it could
    // not be written.
    virtual bool record(const std::uint8_t* frame, std::size_t size) = 0;
};

// FEND, the frame with FEND and FESC escaped, FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, const std::uint8_t* frame, std::size_t size);

// A KISS log written as frames arrive. Each frame goes to the file in one
// write() with no buffer in between, so that a crash of the program loses at
// most the frame being written. An existing file is appended to, never
// truncated: its frames stay in front of the new ones.
class KissRecordingFile : public FrameRecorder {
public:
    ~KissRecordingFile() override;
    KissRecordingFile(const KissRecordingFile&) = delete;
    KissRecordingFile& operator=(const KissRecordingFile&) = delete;

    // nullptr with `error` set when the file cannot be opened for writing.
    static std::unique_ptr<KissRecordingFile> Open(const std::string& path, std::error_code& error);

    bool record(const std::uint8_t* frame, std::size_t size) override;
    // Why the last record() failed.
    std::error_code error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    KissRecordingFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    int fd_;
    std::string path_;
    std::vector<std::uint8_t> escaped_;
    std::error_code error_;
};

}  // namespace norvane
