#include "point_queue.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <vector>

#include "sinks/queue_file.h"

namespace norvane {
namespace {

using queue_file::CutOffCutLine;
using queue_file::FileLock;
using queue_file::FileSize;
using queue_file::IsRegularFile;
using queue_file::LastError;
using queue_file::LineStart;
using queue_file::MakeFolders;
using queue_file::NotARegularFile;
using queue_file::OpenQueueFile;
using queue_file::ReadAt;
using queue_file::WriteAll;

// Read at a time: a batch of points is read in a few such pieces.
constexpr std::size_t kPiece = 1 << 20;
// A line no writer of ours makes: longer than this, it is passed over.
constexpr std::size_t kLongestLine = kPiece;
constexpr std::size_t kReachedSize = 21;  // 20 digits and a line end

// The whole lines of [from, to): how many, and where the last one ends.
std::uint64_t CountLines(int fd, std::uint64_t from, std::uint64_t to, std::uint64_t& lastEnd)
{
    std::vector<char> piece(kPiece);
    std::uint64_t lines = 0;
    lastEnd = from;
    for (std::uint64_t at = from; at < to;) {
        const ssize_t got = ReadAt(fd, piece.data(), static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, to - at)), at);
        if (got <= 0)
            break;
        for (const char* p = piece.data(); (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(piece.data() + got - p))));) {
            ++lines;
            ++p;
            lastEnd = at + static_cast<std::uint64_t>(p - piece.data());
        }
        at += static_cast<std::uint64_t>(got);
    }
    return lines;
}

bool IsPointLine(std::string_view line)
{
    return !line.empty() &&
           std::none_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < ' '; });
}

}  // namespace

bool PointQueue::open(const std::string& dir, std::error_code& error)
{
    dir_ = dir;
    if (!MakeFolders(dir, error) || !OpenQueueFile(dir + "/points", appendFd_, fileFd_, error))
        return false;
    reachedFd_ = ::open((dir + "/reached").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (reachedFd_ >= 0 && !IsRegularFile(reachedFd_)) {
        error = NotARegularFile();
        return false;
    }
    if (reachedFd_ >= 0)
        lockFd_ = ::open((dir + "/lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (lockFd_ < 0) {
        error = LastError();
        return false;
    }
    if (!CutOffCutLine(appendFd_, fileFd_, error))
        return false;
    FileLock lock(appendFd_);
    reached_ = readReached();
    countedEnd_ = reached_;
    // The mark's bytes are taken now, while there is room: on a full disk
    // later its overwrite still succeeds, and the queue can still be emptied.
    if (FileSize(reachedFd_) < kReachedSize && !writeReached(reached_)) {
        error = LastError();
        return false;
    }
    return true;
}

PointQueue::~PointQueue()
{
    for (const int fd : {appendFd_, fileFd_, reachedFd_, lockFd_})
        if (fd >= 0)
            ::close(fd);
}

std::uint64_t PointQueue::readReached() const
{
    char text[kReachedSize] = {};
    const ssize_t got = ReadAt(reachedFd_, text, sizeof text, 0);
    std::uint64_t offset = 0;
    for (ssize_t i = 0; i < got && text[i] >= '0' && text[i] <= '9'; ++i)
        offset = offset * 10 + static_cast<std::uint64_t>(text[i] - '0');
    // A damaged mark sends again from the line it falls in, or from the top:
    // copies replace themselves, a point passed over would be lost.
    const std::uint64_t size = FileSize(fileFd_);
    if (offset > size)
        return 0;
    return LineStart(fileFd_, offset);
}

bool PointQueue::writeReached(std::uint64_t offset)
{
    char text[kReachedSize + 1];
    std::snprintf(text, sizeof text, "%020llu\n", static_cast<unsigned long long>(offset));
    return ::pwrite(reachedFd_, text, kReachedSize, 0) == static_cast<ssize_t>(kReachedSize) &&
           ::fdatasync(reachedFd_) == 0;
}

bool PointQueue::append(std::string_view lines, std::error_code& error)
{
    if (lines.empty())
        return true;
    std::lock_guard guard(mutex_);
    FileLock lock(appendFd_);
    std::uint64_t before = FileSize(appendFd_);
    // A program killed in the middle of its append left a cut line: it is
    // cut off first, so that these lines do not run on from it.
    char last = '\n';
    if (before > 0 && ReadAt(fileFd_, &last, 1, before - 1) == 1 && last != '\n') {
        before = LineStart(fileFd_, before);
        if (::ftruncate(fileFd_, static_cast<off_t>(before)) != 0) {
            error = LastError();
            return false;
        }
    }
    // One write under the lock: the lines land together, never interleaved
    // with another program's, and synced before they count as taken.
    if (!WriteAll(appendFd_, lines.data(), lines.size()) || ::fdatasync(appendFd_) != 0) {
        error = LastError();
        // What a full disk let through is taken back, so that the next
        // append starts a line of its own (should that fail too, the next
        // open cuts the line off).
        [[maybe_unused]] const bool takenBack = ::ftruncate(appendFd_, static_cast<off_t>(before)) == 0;
        return false;
    }
    if (countedEnd_ == before) {
        counted_ += static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '\n'));
        countedEnd_ = before + lines.size();
    }
    return true;
}

bool PointQueue::tryLead()
{
    std::lock_guard guard(mutex_);
    if (leading_)
        return true;
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0)
        return false;
    leading_ = true;
    // Another program may have sent or emptied meanwhile.
    reached_ = readReached();
    counted_ = 0;
    countedEnd_ = reached_;
    return true;
}

bool PointQueue::leading() const
{
    std::lock_guard guard(mutex_);
    return leading_;
}

PointQueue::Batch PointQueue::next(std::size_t most)
{
    std::lock_guard guard(mutex_);
    Batch batch;
    batch.end = reached_;
    if (!leading_)
        return batch;
    std::uint64_t size = 0;
    {
        // Appends hold this lock while they write: below this size every
        // append is whole.
        FileLock lock(appendFd_);
        size = FileSize(fileFd_);
    }
    std::string piece;
    bool skipping = false;  // within a line too long to be a point
    std::uint64_t at = reached_;
    while (at < size && batch.points + batch.damagedLines < most) {
        piece.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kPiece, size - at)));
        const ssize_t got = ReadAt(fileFd_, piece.data(), piece.size(), at);
        if (got <= 0)
            break;
        piece.resize(static_cast<std::size_t>(got));
        std::size_t from = 0;
        while (batch.points + batch.damagedLines < most) {
            const std::size_t end = piece.find('\n', from);
            if (end == std::string::npos)
                break;
            const std::string_view line(piece.data() + from, end - from);
            if (skipping) {
                skipping = false;
            } else if (IsPointLine(line)) {
                batch.lines.append(line.data(), line.size() + 1);
                ++batch.points;
            } else {
                batch.damaged.append(line.substr(0, 200)).push_back('\n');
                ++batch.damagedLines;
            }
            from = end + 1;
            batch.end = at + from;
        }
        if (from == 0 && piece.size() >= kLongestLine) {
            // No line end in a whole piece: not a point; passed over up to its end.
            if (!skipping) {
                batch.damaged.append(piece.substr(0, 200)).push_back('\n');
                ++batch.damagedLines;
            }
            skipping = true;
            from = piece.size();
            batch.end = at + from;
        }
        if (from == 0)
            break;  // a partial line at the end: not yet whole
        at += from;
    }
    return batch;
}

bool PointQueue::passed(const Batch& batch)
{
    std::lock_guard guard(mutex_);
    if (!leading_ || batch.end <= reached_)
        return true;
    const std::uint64_t lines = batch.points + batch.damagedLines;
    if (batch.end <= countedEnd_ && counted_ >= lines) {
        counted_ -= lines;
    } else {
        counted_ = 0;
        countedEnd_ = batch.end;
    }
    reached_ = batch.end;
    return writeReached(reached_);
}

void PointQueue::emptyWhenDone()
{
    std::lock_guard guard(mutex_);
    if (!leading_ || reached_ == 0)
        return;
    FileLock lock(appendFd_);
    if (FileSize(fileFd_) != reached_)
        return;
    // The mark first: a crash between the two sends the file again (copies
    // replace themselves) rather than pass over what is appended next.
    if (!writeReached(0) || ::ftruncate(fileFd_, 0) != 0)
        return;
    reached_ = countedEnd_ = counted_ = 0;
}

std::uint64_t PointQueue::waiting()
{
    std::lock_guard guard(mutex_);
    if (fileFd_ < 0)
        return 0;
    if (!leading_) {
        // The leader is another program (or another sender of this one).
        const std::uint64_t reached = readReached();
        if (reached != reached_) {
            std::uint64_t end = 0;
            if (reached > reached_ && reached <= countedEnd_)
                counted_ -= std::min(counted_, CountLines(fileFd_, reached_, reached, end));
            else
                counted_ = 0, countedEnd_ = reached;
            reached_ = reached;
        }
    }
    const std::uint64_t size = FileSize(fileFd_);
    if (size < countedEnd_) {
        // Emptied by the leader.
        reached_ = leading_ ? std::min(reached_, size) : readReached();
        counted_ = 0;
        countedEnd_ = reached_;
    }
    if (size > countedEnd_) {
        std::uint64_t end = countedEnd_;
        counted_ += CountLines(fileFd_, countedEnd_, size, end);
        countedEnd_ = end;
    }
    return counted_;
}

void PointQueue::setAside(std::string_view lines, std::string_view why)
{
    const std::time_t now = std::time(nullptr);
    char stamp[32] = "";
    std::tm utc{};
    if (::gmtime_r(&now, &utc))
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string text = "# " + std::string(stamp) + " ";
    for (const char c : why)
        text += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
    text += '\n';
    text += lines;
    const int fd = ::open((dir_ + "/refused").c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return;
    if (IsRegularFile(fd))
        WriteAll(fd, text.data(), text.size());
    ::close(fd);
}

}  // namespace norvane
