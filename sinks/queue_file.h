#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>

// What the queues on disk of the sending destinations share: whole writes,
// reads that survive signals, and the flock that keeps one program's append
// from another's emptying of the file.
namespace norvane::queue_file {

std::error_code LastError();
// The error of a queue that is a FIFO, a device or anything else that is
// not a file: a FIFO would block the run, a device never end.
std::error_code NotARegularFile();

bool IsRegularFile(int fd);
std::uint64_t FileSize(int fd);

// Writes all of `data`; false on an error (errno tells it), a short write
// included.
bool WriteAll(int fd, const char* data, std::size_t size);
// pread, again when a signal cut it short.
ssize_t ReadAt(int fd, char* into, std::size_t size, std::uint64_t at);

// Where the line holding `offset` starts: `offset` itself when it starts a
// line, and when the file cannot be read there (nothing is cut on a guess).
// At the file's size, the end of its last whole line.
std::uint64_t LineStart(int fd, std::uint64_t offset);

// Makes every missing folder of `dir` with mode 0700: what waits to be sent
// is nobody else's to read.
bool MakeFolders(const std::string& dir, std::error_code& error);

// Opens the queue file at `path` (made 0600 when missing) twice: for whole
// lines appended at its end (O_APPEND), and for reading and overwriting in
// place. A FIFO or a device in its place is refused, not waited for.
bool OpenQueueFile(const std::string& path, int& appendFd, int& fileFd, std::error_code& error);
// Cuts off a last line that a kill or a full disk left without its end: its
// frame or point was never taken, and is never sent.
bool CutOffCutLine(int appendFd, int fileFd, std::error_code& error);

// Holds an exclusive flock on `fd` for a scope.
class FileLock {
public:
    explicit FileLock(int fd);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    int fd_;
};

}  // namespace norvane::queue_file
