#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>

namespace norvane {

// Points on their way to a time-series database, kept on disk so that a
// crash, a power cut, a stop or a server that is away loses none of them.
//
// The folder holds `points`, line protocol one point a line, only ever
// appended to; `reached`, the offset in `points` of the first point not yet
// delivered, overwritten in place (21 bytes, far below a disk sector, so it
// is never half written) and synced once per batch; `lock`, whose flock is
// the lead: any number of programs may append, only the one holding the lead
// sends; and `refused`, the points the server refused, set aside. Once every
// point is delivered the file is emptied. A batch posted again after a crash
// between its delivery and the sync of `reached` only replaces the same
// points, as a point is known by its measurement, tags and time.
class PointQueue {
public:
    // Makes the folder (mode 0700) when it is missing; files are made 0600.
    // `points` must be a regular file (a FIFO would block, a device would
    // never end). A last line cut short by a power cut or a full disk is cut
    // off the file: its records were never taken.
    bool open(const std::string& dir, std::error_code& error);
    ~PointQueue();

    // Appends whole lines, each ending in a line end, and syncs them: after
    // this returns true, they survive the end of the program at any moment.
    // They are whole or absent: what a full disk let through is taken back.
    bool append(std::string_view lines, std::error_code& error);

    // The lead: held until release or the end of the program.
    bool tryLead();
    bool leading() const;

    // Leader only. Up to `most` points from the one reached, oldest first,
    // read from the file in pieces; lines that no writer of ours makes (empty,
    // or holding a control byte) come apart, to be set aside, never posted.
    struct Batch {
        std::string lines;      // the points to post
        std::size_t points = 0;
        std::string damaged;    // damaged lines
        std::size_t damagedLines = 0;
        std::uint64_t end = 0;  // offset after the batch
        bool empty() const { return points == 0 && damagedLines == 0; }
    };
    Batch next(std::size_t most);
    // Leader only: the batch was delivered or set aside; the point reached
    // moves past it, durably.
    bool passed(const Batch& batch);
    // Leader only: empties the file when every point in it is delivered and
    // no program appended meanwhile.
    void emptyWhenDone();

    // Points not yet delivered, whoever appended them: counted once, then
    // kept up with what was appended and passed since.
    std::uint64_t waiting();

    // Appends `lines` to `refused` after a comment line saying why.
    void setAside(std::string_view lines, std::string_view why);

    const std::string& dir() const { return dir_; }

private:
    std::uint64_t readReached() const;
    bool writeReached(std::uint64_t offset);

    std::string dir_;
    int appendFd_ = -1;   // O_APPEND: whole lines land at the end whoever writes
    int fileFd_ = -1;     // reads and the emptying
    int reachedFd_ = -1;
    int lockFd_ = -1;
    bool leading_ = false;
    mutable std::mutex mutex_;  // the decoding thread appends while the sending thread reads

    // waiting(): the lines of [reached_, countedEnd_) are counted_.
    std::uint64_t countedEnd_ = 0;
    std::uint64_t counted_ = 0;
    std::uint64_t reached_ = 0;  // the leader's point reached
};

}  // namespace norvane
