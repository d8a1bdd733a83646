#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "decoder/record_sink.h"
#include "sinks/http_post.h"
#include "submission_form.h"
#include "submission_queue.h"
#include "recent_submissions.h"

namespace norvane {

// How long the submitter gives a server. The program keeps the defaults;
// tests shorten them so that no test waits half a minute.
struct SubmitterTimes {
    std::chrono::milliseconds connect{5000};
    std::chrono::milliseconds answer{30000};  // the whole request, connection included
    std::chrono::milliseconds slow{10000};    // without an answer this long, a request is told as slow
    // The tries at the end of the input take this long at most after the
    // server's last answer of 201.
    std::chrono::milliseconds ending{15000};
};

// Submits beacon frames to the database by the SiDS convention, from a thread
// of its own over one connection kept alive, so that decoding never waits for
// the server. Every frame goes into the queue on disk first and leaves it
// only when the server answered 201: no connection, a time-out, 429 or 5xx
// are tried again after 1, 2, 4, ... 30 s (or as much later as Retry-After
// asks), oldest frame first; a 4xx sets the frame aside for good. Any other
// answer (a redirection, a 200 or 204) means that the address is not the
// database's: the frames wait, and the operator is told every ten minutes. A
// queue left by an earlier run is sent before the new frames, as it lies
// before them in the file.
//
// The database cannot tell a frame posted twice from two beacons, so a frame
// reaches it at most twice, and twice only when an answer was lost: one
// request at a time; a frame is marked on its way, on disk, before it is
// posted; a frame whose answer was lost (a time-out once the request went
// out, a dropped connection, a run ended during the request) is tried once
// more before anything else, and if that answer is lost too, it is set aside
// in `unanswered` rather than posted a third time. A beacon already
// submitted (the same information bytes received within ten minutes, by
// this run or another one on the same queue) is not posted at all.
//
// What happens is told through `status` (from the sending thread): the
// window shows it in its status line, the command line on standard error. A
// server that cannot be reached or answers with an error is told once (with
// the status and first line of its answer, or why no connection), not at
// every try; a request without an answer for SubmitterTimes::slow is told as
// slow; a server that takes a frame again is told to be back; the counts
// every minute while anything moved.
class FrameSubmitter {
public:
    using StatusText = std::function<void(const std::string&)>;

    // Tries once the input has ended, within SubmitterTimes::ending.
    static constexpr int kFinalTries = 5;
    static constexpr std::chrono::seconds kStatusEvery{60};
    // How long the sending pauses after an answer that needs the operator.
    static constexpr std::chrono::seconds kOperatorPause{600};

    struct Counts {
        std::uint64_t queued = 0;      // frames this run put in the queue
        std::uint64_t copies = 0;      // beacons submitted within ten minutes, not posted again
        std::uint64_t sent = 0;        // frames the server took
        std::uint64_t refused = 0;     // frames set aside
        std::uint64_t unanswered = 0;  // frames set aside after two tries without an answer
        std::uint64_t waiting = 0;     // frames in the queue
        std::uint64_t damaged = 0;     // lines of the queue set aside unposted
        std::uint64_t notQueued = 0;   // beacons the queue could not take (a full disk)
    };

    // Opens the queue in `queueDir`; nothing, with `problem` set, when it
    // cannot be used.
    static std::unique_ptr<FrameSubmitter> Open(const SubmissionStation& station, const std::string& queueDir,
                                               StatusText status, std::string& problem, SubmitterTimes times = {});
    ~FrameSubmitter();
    FrameSubmitter(const FrameSubmitter&) = delete;
    FrameSubmitter& operator=(const FrameSubmitter&) = delete;

    enum class Offer { Queued, Copy, NotStored };
    // A beacon frame (the AX.25 frame without the KISS command byte, as
    // upper-case hex) received at `unixMs`. Cheap: a look-up and one append.
    Offer offer(std::string_view frameHex, std::int64_t unixMs);

    // Takes no more frames, makes one last try of what waits, ending any
    // request at `deadline`, and ends the sending thread by then. What was
    // not sent stays in the queue.
    void stop(std::chrono::steady_clock::time_point deadline);
    // The same, without waiting: for a submitter that another thread finishes.
    void requestStop(std::chrono::steady_clock::time_point deadline);
    // The input has ended: what waits is sent while the server takes it,
    // with up to kFinalTries more tries, none later than
    // SubmitterTimes::ending after the last frame taken; the thread ends. Blocks until then
    // (at once after stop()); gives the counts.
    Counts finish();

    Counts counts() const;
    // Sending, waiting for a server that is away, refused by one that is
    // not the database, or ended; with the frames not yet sent.
    SinkStatus status() const;
    const SubmissionStation& station() const { return station_; }
    const std::string& queueDir() const { return queue_.dir(); }

    // "SatNOGS DB: 120 frames sent, 3 waiting"
    static std::string SentText(const Counts& counts);
    // What a run leaves: "SatNOGS DB: 120 frames sent, 3 wait for the next
    // run in <folder>", or the count line when nothing waits.
    static std::string LeftText(const Counts& counts, const std::string& queueDir);

private:
    FrameSubmitter(SubmissionStation station, StatusText status, SubmitterTimes times);

    using Answer = HttpAnswer;
    enum class Outcome { Sent, Refused, Lost, NotTaken, Misdirected };
    struct Request;

    void run();
    // Sends what is pending while the server takes it; false when the
    // server is to be tried again later.
    bool sendPending(std::unique_lock<std::mutex>& lock);
    // Tries one frame; false when sending is to pause.
    bool tryFrame(SubmissionQueue::Frame& frame, std::unique_lock<std::mutex>& lock);
    // Whether the frame is a copy of a beacon submitted within ten minutes.
    bool isCopy(const SubmissionQueue::Frame& frame);
    void noteSubmitted(const SubmissionQueue::Frame& frame);
    void setAsideUnanswered(const SubmissionQueue::Frame& frame, std::unique_lock<std::mutex>& lock);
    // `went`: whether the request left, so that the server may have the frame.
    Answer post(const std::string& body, bool& went);
    static Outcome Classify(const Answer& answer, bool went);
    void tellFailure(const Answer& answer, Outcome outcome);
    void tell(const std::string& text);
    void tellCounts(std::unique_lock<std::mutex>& lock);
    void setState(SinkStatus::State state, std::string reason = "");

    // A frame the queue could not take is counted, and told at most once a minute.
    void tellNotQueued(const std::error_code& error);

    const SubmissionStation station_;
    const StatusText status_;
    const SubmitterTimes times_;
    SubmissionQueue queue_;
    // What this program queued lately, and the file as read at its start:
    // the cheap first look for copies, before they are queued.
    RecentSubmissions heard_;
    // What was submitted lately, as the file holds it: the sender's own,
    // read again whenever it takes the lead. Sending thread only.
    RecentSubmissions submitted_;
    void* curl_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool ending_ = false;
    bool stopping_ = false;  // one last try only
    std::chrono::steady_clock::time_point endBy_ = std::chrono::steady_clock::time_point::max();
    // endBy_ for the request on its way, which the progress callback reads.
    std::atomic<std::chrono::steady_clock::rep> abortAt_{std::chrono::steady_clock::time_point::max().time_since_epoch().count()};
    Counts counts_;
    SinkStatus::State state_ = SinkStatus::State::Idle;
    std::string stateReason_;
    std::string toldCounts_;
    std::chrono::steady_clock::time_point nextCountsDue_;
    std::chrono::steady_clock::time_point nextNotQueuedDue_;
    std::uint64_t notQueuedTold_ = 0;
    // Sending thread only: no try before this (Retry-After, or a pause for
    // the operator); the failure last told, so that a lasting one is told
    // once; whether the server was away or slow, to tell when it is back.
    std::chrono::steady_clock::time_point holdOffUntil_{};
    std::string toldFailure_;
    bool away_ = false;
    std::chrono::steady_clock::time_point nextUnansweredDue_{};
    std::thread thread_;
};

}  // namespace norvane
