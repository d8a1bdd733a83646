#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace norvane {

// Frames on their way to the database, kept on disk so that nothing received
// is lost to a crash, a power cut or a server that is away.
//
// The file `queue` holds one line per frame: a mark byte, then the form body.
// Frames are only ever appended; a frame's mark is overwritten in place as it
// goes (one byte written is the whole update): 'P' waits for its first try;
// 'T' is on its way, or was and its answer was lost; 'U' is on its way a
// second time. Done, it is sent ('S'), refused ('R'), a copy of a beacon
// already submitted ('C'), or set aside unanswered ('A'). The next frame is
// found by reading on from where the last one was. When every frame is done
// the file is emptied. Memory stays the same however long the queue is.
//
// Any number of programs may append to one queue; only the one holding the
// lead (an flock on the file `lock`) sends, so no frame goes twice. Appends
// and the emptying of the file exclude each other with an flock on the queue
// file itself. Refused frames are set aside in the file `refused`, frames
// whose second try went unanswered in the file `unanswered`; the operator who
// moves that file to `resend` has them tried once more.
class SubmissionQueue {
public:
    static constexpr char kPending = 'P';
    static constexpr char kOnItsWay = 'T';
    static constexpr char kOnItsWayAgain = 'U';
    static constexpr char kSent = 'S';
    static constexpr char kRefused = 'R';
    static constexpr char kCopy = 'C';
    static constexpr char kUnanswered = 'A';
    static bool IsWaitingMark(char mark) { return mark == kPending || mark == kOnItsWay || mark == kOnItsWayAgain; }

    // Makes the folder (mode 0700) when it is missing. The queue must be a
    // regular file (a FIFO would block, a device would never end). A last
    // line cut off by a power cut or a full disk is cut off the file: its
    // frame was never taken, and is never posted.
    bool open(const std::string& dir, std::error_code& error);
    ~SubmissionQueue();

    // Appends a frame's form body (no line ends in it): after this returns,
    // the frame survives the end of the program at any moment. A line is
    // whole or absent: one that a full disk cut short is taken back.
    bool append(std::string_view body, std::error_code& error);

    // The lead: held until release() or the end of the program. Taking it
    // starts the reading at the top of the file again, as another program
    // may have sent or emptied since, and queues the frames of a file
    // `resend` as tried once, to be tried once more.
    bool tryLead();
    void releaseLead();
    bool leading() const { return lockFd_ >= 0 && leading_; }
    // Leader only. Appends the frames of a file `resend` that the operator
    // put beside the queue, as tried once (so that they get one more try).
    void takeResend();

    // Leader only. The next frame not done, oldest first, with its mark;
    // nothing when none is complete yet. It stays next until marked done. A
    // line that is no frame as this program writes them (a stray line end, a
    // byte changed, an unknown mark) comes as damaged, to be set aside rather
    // than posted.
    struct Frame {
        std::uint64_t offset = 0;  // of its mark byte
        std::string body;          // the line after its mark byte
        bool damaged = false;
        char markByte = kPending;
    };
    std::optional<Frame> next();
    // Written to disk (fdatasync) before a frame beyond what was synced is sent.
    bool syncedUpTo(std::uint64_t end);
    // Marks a frame done (sent, refused, a copy, set aside): reading goes on past it.
    void mark(const Frame& frame, char how);
    // Marks a frame that is not done (on its way, or back to what it was);
    // `durably`: written to disk (fdatasync) before this returns.
    bool markWaiting(Frame& frame, char how, bool durably);
    // Pending frames from the next one on (the leader's count, kept up as it goes).
    std::uint64_t waiting();
    // Empties the file when every frame in it is done and no other program
    // appended meanwhile.
    void emptyWhenDone();

    // Pending frames in the whole file, counted afresh (for a program
    // without the lead).
    std::uint64_t countPending() const;

    // A line in `refused`: time, frame hex, status, the server's answer.
    void setAside(std::string_view frameHex, long status, std::string_view answer);
    // The frame, as a line of the queue, in `unanswered` (on disk when it returns).
    bool setAsideUnanswered(const Frame& frame);

    const std::string& dir() const { return dir_; }

private:
    // Reads on from readEnd_ into the buffer; false when nothing more came.
    bool readMore();
    // The file is read again from its start: on leading and once emptied.
    void forgetReading();

    std::string dir_;
    int appendFd_ = -1;  // O_APPEND: whole lines land at the end whoever writes
    int fileFd_ = -1;    // reads and marks (O_APPEND would send marks to the end)
    int lockFd_ = -1;
    bool leading_ = false;
    std::mutex appending_;  // appends against the emptying, within this program

    // The leader's reading: buffer_ holds the file's bytes from bufferStart_.
    std::vector<char> buffer_;
    std::uint64_t bufferStart_ = 0;
    std::size_t scanned_ = 0;  // bytes of buffer_ passed over (done frames)
    std::uint64_t syncedEnd_ = 0;
    std::uint64_t countedEnd_ = 0;  // file bytes whose pending frames are in counted_
    std::uint64_t counted_ = 0;
};

}  // namespace norvane
