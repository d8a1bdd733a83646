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

    // A frame too long to be held whole is kept in parts as it arrives: its
    // first bytes open it, further bytes extend it, and closing ends it.
    virtual bool openFrame(const std::uint8_t* bytes, std::size_t size) = 0;
    virtual bool extendFrame(const std::uint8_t* bytes, std::size_t size) = 0;
    virtual bool closeFrame() = 0;
};

// FEND, the frame with FEND and FESC escaped, FEND.
void AppendKissFrame(std::vector<std::uint8_t>& out, const std::uint8_t* frame, std::size_t size);

// A KISS log written as frames arrive. Each frame goes to the file in one
// write() with no buffer in between, so that a crash of the program loses at
// most the frame being written; a frame too long to be held whole goes in
// parts as its bytes arrive. An existing file is appended to, never
// truncated: its frames stay in front of the new ones. A new file is created
// only when the first frame comes, so that a connection that never comes up
// leaves nothing behind and nothing has to be removed again.
class KissRecordingFile : public FrameRecorder {
public:
    ~KissRecordingFile() override;
    KissRecordingFile(const KissRecordingFile&) = delete;
    KissRecordingFile& operator=(const KissRecordingFile&) = delete;

    // nullptr with `error` set when the file cannot be written: it is no
    // regular file (a FIFO or a device could keep the opening waiting for a
    // reader, and is no log), or it or its folder cannot be written. Never
    // waits.
    static std::unique_ptr<KissRecordingFile> Open(const std::string& path, std::error_code& error);

    bool record(const std::uint8_t* frame, std::size_t size) override;
    bool openFrame(const std::uint8_t* bytes, std::size_t size) override;
    bool extendFrame(const std::uint8_t* bytes, std::size_t size) override;
    bool closeFrame() override;
    // Why the last write failed.
    std::error_code error() const { return error_; }
    const std::string& path() const { return path_; }

private:
    KissRecordingFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}

    // Writes escaped_, creating the file first if it is not open yet.
    bool writeEscaped();

    int fd_;  // -1 until the first frame of a new file
    std::string path_;
    std::vector<std::uint8_t> escaped_;
    std::error_code error_;
};

}  // namespace norvane
