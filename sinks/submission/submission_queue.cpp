/*
 * Keeps a disk file of frame lines, each a one-byte mark followed by a form body. Several programs
 * may append to it, but only the one holding an flock on a separate lock file reads and marks
 * frames. Appends go through an O_APPEND descriptor, under a process mutex and an flock on the
 * queue, so they never interleave with the emptying of the file. Reading and in-place mark
 * rewrites go through a second descriptor. The leader calls tryLead, then next, syncedUpTo,
 * markWaiting or mark in turn, and finally emptyWhenDone. Its read position is bufferStart_ plus
 * scanned_, and counted_ holds the pending count up to countedEnd_.
 */
#include "submission_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>

#include "sinks/queue_file.h"
#include "submission_form.h"

namespace norvane {
namespace {

using queue_file::CutOffCutLine;
using queue_file::FileLock;
using queue_file::FileSize;
using queue_file::LastError;
using queue_file::MakeFolders;
using queue_file::OpenQueueFile;
using queue_file::WriteAll;

// Read size for both the counting scan and the leader's buffer; CountPending keeps one such chunk
// on the stack, so each call uses 64 KiB of stack.
constexpr std::size_t kChunk = 64 * 1024;

// Pending lines among the complete lines of [from, end of file); `countedEnd`
// receives the end of the last complete line.
std::uint64_t CountPending(int fd, std::uint64_t from, std::uint64_t& countedEnd)
{
    std::uint64_t pending = 0;
    std::uint64_t at = from;
    countedEnd = from;
    // A byte is a mark byte only at the scan's start and after each line end, so `from` must be
    // the start of a line.
    bool lineStart = true;
    char chunk[kChunk];
    for (;;) {
        const ssize_t got = ::pread(fd, chunk, sizeof chunk, static_cast<off_t>(at));
        if (got <= 0)
            break;
        for (ssize_t i = 0; i < got; ++i) {
            // Checked before lineStart is updated, so a waiting mark is counted as soon as its
            // line's first byte is seen, even when that line later proves incomplete.
            if (lineStart && SubmissionQueue::IsWaitingMark(chunk[i]))
                ++pending;
            lineStart = chunk[i] == '\n';
            if (lineStart)
                countedEnd = at + static_cast<std::uint64_t>(i) + 1;
        }
        at += static_cast<std::uint64_t>(got);
    }
    // A line still being written counts once it is complete.
    if (!lineStart && at > countedEnd) {
        char first = 0;
        if (::pread(fd, &first, 1, static_cast<off_t>(countedEnd)) == 1 && SubmissionQueue::IsWaitingMark(first))
            --pending;
    }
    return pending;
}

}  // namespace

bool SubmissionQueue::open(const std::string& dir, std::error_code& error)
{
    dir_ = dir;
    if (!MakeFolders(dir, error) || !OpenQueueFile(dir + "/queue", appendFd_, fileFd_, error))
        return false;
    // The lock file only carries the flock that decides the lead; its content is never read or
    // written here.
    lockFd_ = ::open((dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lockFd_ < 0) {
        error = LastError();
        return false;
    }
    // Runs once the lock file is open, so a line cut short by a crash is trimmed before this
    // program appends or reads.
    return CutOffCutLine(appendFd_, fileFd_, error);
}

SubmissionQueue::~SubmissionQueue()
{
    for (const int fd : {appendFd_, fileFd_, lockFd_})
        if (fd >= 0)
            ::close(fd);
}

bool SubmissionQueue::append(std::string_view body, std::error_code& error)
{
    // The line is built before any lock is taken, so the locks are held only for the write. The
    // body must hold no '\n', or the file gets two lines.
    std::string line;
    line.reserve(body.size() + 2);
    line += kPending;
    line += body;
    line += '\n';
    // The mutex orders this program's threads and the flock orders other programs. emptyWhenDone
    // takes both in the same order, so no append can land between its size check and the
    // truncation.
    std::lock_guard guard(appending_);
    FileLock lock(appendFd_);
    // One write: a line lands whole, never interleaved with another program's.
    const std::uint64_t before = FileSize(appendFd_);
    if (!WriteAll(appendFd_, line.data(), line.size())) {
        error = LastError();
        // What a full disk let through is taken back, so that the next line
        // starts a line of its own and no cut frame is ever posted.
        // (Should that fail too, the next open cuts the line off.)
        [[maybe_unused]] const bool takenBack = ::ftruncate(appendFd_, static_cast<off_t>(before)) == 0;
        return false;
    }
    return true;
}

// Non-blocking: when the lock is held elsewhere this returns false at once. Once this program
// holds the lead, further calls return true without touching the lock.
bool SubmissionQueue::tryLead()
{
    if (leading_)
        return true;
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0)
        return false;
    leading_ = true;
    // Reading restarts at offset 0, since while the lead was elsewhere another program may have
    // marked frames or emptied the file.
    forgetReading();
    takeResend();
    return true;
}

void SubmissionQueue::takeResend()
{
    if (!leading_)
        return;
    // Renamed first, so that one program takes the file, once.
    const std::string taken = dir_ + "/resending";
    // rename is atomic, so when two programs race only one of them finds `resend`; the other, like
    // a program finding no file, returns here.
    if (::rename((dir_ + "/resend").c_str(), taken.c_str()) != 0)
        return;
    std::ifstream in(taken);
    std::string line;
    std::string lines;
    // Each line's first byte is dropped as its old mark, and the rest must be a valid form body.
    // Lines of one byte or less are skipped, as are invalid ones. Kept lines take the mark
    // kOnItsWay, e.g. "Pabc" becomes "Tabc".
    while (std::getline(in, line))
        if (line.size() > 1 && IsSubmissionFormBody(std::string_view(line).substr(1)))
            lines += kOnItsWay + line.substr(1) + '\n';
    std::lock_guard guard(appending_);
    FileLock lock(appendFd_);
    // The taken file is unlinked only once the lines are synced to disk; if the write or the sync
    // fails it stays as `resending`.
    if (WriteAll(appendFd_, lines.data(), lines.size()) && ::fdatasync(appendFd_) == 0)
        ::unlink(taken.c_str());
}

// Also zeroes syncedEnd_ and the count, so the next syncedUpTo syncs again and waiting() recounts
// from the read position.
void SubmissionQueue::forgetReading()
{
    buffer_.clear();
    bufferStart_ = 0;
    scanned_ = 0;
    syncedEnd_ = 0;
    countedEnd_ = 0;
    counted_ = 0;
}

void SubmissionQueue::releaseLead()
{
    if (leading_)
        ::flock(lockFd_, LOCK_UN);
    leading_ = false;
}

// Example: with scanned_ at 100 and 30 bytes after it, the 100 bytes are erased and bufferStart_
// grows by 100. Up to 64 KiB are then read from file offset bufferStart_ + 30, placed after the
// kept bytes.
bool SubmissionQueue::readMore()
{
    // What was passed over goes, so the buffer never outgrows a chunk or two.
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(scanned_));
    bufferStart_ += scanned_;
    scanned_ = 0;
    const std::size_t had = buffer_.size();
    buffer_.resize(had + kChunk);
    ssize_t got = 0;
    do
        got = ::pread(fileFd_, buffer_.data() + had, kChunk, static_cast<off_t>(bufferStart_ + had));
    while (got < 0 && errno == EINTR);
    // On an error or at the end of the file the extra space is dropped again, leaving the buffer
    // as it was.
    buffer_.resize(had + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
    return got > 0;
}

// Looks for the first line end at or after scanned_, reading more when none is buffered. scanned_
// is not advanced for a returned frame, so the same frame comes again until mark() moves past it.
std::optional<SubmissionQueue::Frame> SubmissionQueue::next()
{
    if (!leading_)
        return std::nullopt;
    for (;;) {
        const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(scanned_);
        const auto end = std::find(begin, buffer_.end(), '\n');
        if (end == buffer_.end()) {
            if (!readMore())
                return std::nullopt;
            continue;
        }
        const std::uint64_t offset = bufferStart_ + scanned_;
        // A waiting mark with a valid body gives a normal frame. A waiting mark with an invalid
        // body falls to the next test and comes back as damaged, as does any mark byte outside the
        // known set.
        if (end != begin && IsWaitingMark(*begin)) {
            std::string body(begin + 1, end);
            if (IsSubmissionFormBody(body))
                return Frame{offset, std::move(body), false, *begin};
        }
        if (end != begin && *begin != kSent && *begin != kRefused && *begin != kCopy && *begin != kUnanswered)
            return Frame{offset, std::string(begin + 1, end), true, *begin};
        // Sent, refused, or an empty line: passed over.
        scanned_ = static_cast<std::size_t>(end - buffer_.begin()) + 1;
    }
}

bool SubmissionQueue::syncedUpTo(std::uint64_t end)
{
    if (end <= syncedEnd_)
        return true;
    // The size is read before the sync, so syncedEnd_ never claims more than the sync surely
    // wrote.
    const std::uint64_t size = FileSize(fileFd_);
    if (::fdatasync(fileFd_) != 0)
        return false;
    syncedEnd_ = size;
    return true;
}

bool SubmissionQueue::markWaiting(Frame& frame, char how, bool durably)
{
    frame.markByte = how;
    // The frame is read again from the buffer until it is done: it must read as marked.
    if (frame.offset >= bufferStart_ && frame.offset < bufferStart_ + buffer_.size())
        buffer_[static_cast<std::size_t>(frame.offset - bufferStart_)] = how;
    if (::pwrite(fileFd_, &how, 1, static_cast<off_t>(frame.offset)) != 1)
        return false;
    return !durably || ::fdatasync(fileFd_) == 0;
}

void SubmissionQueue::mark(const Frame& frame, char how)
{
    ::pwrite(fileFd_, &how, 1, static_cast<off_t>(frame.offset));
    // The running count is lowered only for a frame in the bytes already counted, and only while
    // it is above zero.
    if (frame.offset < countedEnd_ && counted_ > 0)
        --counted_;
    // Reading moves on only when the marked frame sits at the read position. Its line is the mark
    // byte, the body and the line end, hence size + 2.
    if (frame.offset == bufferStart_ + scanned_)
        scanned_ += frame.body.size() + 2;
}

std::uint64_t SubmissionQueue::waiting()
{
    const std::uint64_t position = bufferStart_ + scanned_;
    // Once reading has passed the counted range, counting restarts at the read position from zero,
    // since every frame behind it is done. Otherwise only the bytes after countedEnd_ are scanned
    // and added.
    if (countedEnd_ < position) {
        countedEnd_ = position;
        counted_ = 0;
    }
    std::uint64_t end = 0;
    counted_ += CountPending(fileFd_, countedEnd_, end);
    countedEnd_ = end;
    return counted_;
}

void SubmissionQueue::emptyWhenDone()
{
    const std::uint64_t position = bufferStart_ + scanned_;
    // Position 0 means nothing has been passed over, so there is nothing to empty.
    if (!leading_ || position == 0)
        return;
    std::lock_guard guard(appending_);
    FileLock lock(appendFd_);
    // An equal size means every byte was passed over as done and no other program appended since.
    // The flock keeps any append from slipping in before the truncation.
    if (FileSize(fileFd_) != position)
        return;
    if (::ftruncate(fileFd_, 0) != 0)
        return;
    forgetReading();
}

std::uint64_t SubmissionQueue::countPending() const
{
    std::uint64_t end = 0;
    // Scans the whole file on every call and keeps no state, so a program without the lead can use
    // it; a queue that was never opened counts 0.
    return fileFd_ < 0 ? 0 : CountPending(fileFd_, 0, end);
}

bool SubmissionQueue::setAsideUnanswered(const Frame& frame)
{
    // The line takes the mark kPending, so the file keeps the queue's own format and can be moved
    // to `resend` as it stands.
    const std::string line = kPending + frame.body + '\n';
    const int fd = ::open((dir_ + "/unanswered").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool kept = WriteAll(fd, line.data(), line.size()) && ::fdatasync(fd) == 0;
    ::close(fd);
    return kept;
}

void SubmissionQueue::setAside(std::string_view frameHex, long status, std::string_view answer)
{
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch());
    std::string line = SubmissionTimestamp(now.count()) + ' ' + std::string(frameHex) + ' ' + std::to_string(status) + ' ';
    for (const char c : answer)
        line += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
    line += '\n';
    const int fd = ::open((dir_ + "/refused").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    WriteAll(fd, line.data(), line.size());
    ::close(fd);
}

}  // namespace norvane
