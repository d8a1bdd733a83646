#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "read_monitor.h"

namespace norvane {

// Where a log's bytes come from: a file, a pipe, standard input, a socket, or
// a test's own source. Every one of them is read by the same KISS reader.
class ByteSource {
public:
    virtual ~ByteSource() = default;

    // Reads up to `size` bytes into `buffer`: the count read, 0 at the end, or
    // 0 with `error` set when the read failed.
    virtual std::size_t read(std::uint8_t* buffer, std::size_t size, std::error_code& error) = 0;

    // The number of bytes to expect, when the source knows it (a regular file).
    virtual std::optional<std::uint64_t> expectedSize() const { return std::nullopt; }
};

// Which kinds of file an open accepts. The window takes regular files only, so
// that a FIFO without a writer or an endless device cannot hold it; the
// command line reads pipes and devices as well.
enum class FileKinds { Any, RegularOnly };

// Reads a file descriptor, owned or not.
class FdSource : public ByteSource {
public:
    FdSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~FdSource() override;
    FdSource(const FdSource&) = delete;
    FdSource& operator=(const FdSource&) = delete;

    // Opens `path` for reading; nullptr with `error` set when it cannot be
    // opened or is not of an accepted kind.
    static std::unique_ptr<FdSource> Open(const std::string& path, FileKinds kinds, std::error_code& error);

    std::size_t read(std::uint8_t* buffer, std::size_t size, std::error_code& error) override;
    std::optional<std::uint64_t> expectedSize() const override { return expectedSize_; }

private:
    int fd_;
    bool owned_;
    std::optional<std::uint64_t> expectedSize_;
};

// How a read ended.
enum class ReadEnd {
    Complete,    // the source's end was reached
    NotOpened,   // nothing was read
    ReadFailed,  // a read failed: what came before it was decoded
    Stopped,     // the monitor stopped it: what came before it was decoded
};

struct ReadResult {
    ReadEnd end = ReadEnd::Complete;
    std::error_code error;  // why it was not opened or a read failed

    explicit operator bool() const { return end == ReadEnd::Complete; }
};

// Reads a source to its end in pieces, handing each to `onPiece`; a failed
// read or the monitor ends it early. Every reader of a log reads this way.
ReadResult ReadPieces(ByteSource& source, ReadMonitor* monitor,
                      const std::function<void(const std::uint8_t*, std::size_t)>& onPiece);

}  // namespace norvane
