#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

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

}  // namespace norvane
