#pragma once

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

#include "sinks/http_post.h"
#include "submission_form.h"
#include "submission_queue.h"
#include "recent_submissions.h"

namespace norvane {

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
// What happens is told through `status` (from the sending thread): the
// window shows it in its status line, the command line on standard error.
class FrameSubmitter {
public:
    using StatusText = std::function<void(const std::string&)>;

    // Tries once the input has ended: the waits between them.
    static constexpr int kFinalTries = 5;
    static constexpr std::chrono::seconds kStatusEvery{60};
    // How long the sending pauses after an answer that needs the operator.
    static constexpr std::chrono::seconds kOperatorPause{600};

    struct Counts {
        std::uint64_t queued = 0;   // frames this run put in the queue
        std::uint64_t copies = 0;   // beacons not queued: submitted within ten minutes
        std::uint64_t sent = 0;     // frames the server took
        std::uint64_t refused = 0;  // frames set aside
        std::uint64_t waiting = 0;  // frames in the queue
        std::uint64_t damaged = 0;    // lines of the queue set aside unposted
        std::uint64_t notQueued = 0;  // beacons the queue could not take (a full disk)
    };

    // Opens the queue in `queueDir`; nothing, with `problem` set, when it
    // cannot be used.
    static std::unique_ptr<FrameSubmitter> Open(const SubmissionStation& station, const std::string& queueDir,
                                               StatusText status, std::string& problem);
    ~FrameSubmitter();
    FrameSubmitter(const FrameSubmitter&) = delete;
    FrameSubmitter& operator=(const FrameSubmitter&) = delete;

    enum class Offer { Queued, Copy, NotStored };
    // A beacon frame (the AX.25 frame without the KISS command byte, as
    // upper-case hex) received at `unixMs`. Cheap: a look-up and one append.
    Offer offer(std::string_view frameHex, std::int64_t unixMs);

    // The input has ended: up to kFinalTries more tries for what waits, and
    // the thread ends. Blocks until then; gives the counts.
    Counts finish();

    Counts counts() const;
    const SubmissionStation& station() const { return station_; }
    const std::string& queueDir() const { return queue_.dir(); }

    // "SatNOGS DB: 120 frames sent, 3 waiting"
    static std::string SentText(const Counts& counts);

private:
    FrameSubmitter(SubmissionStation station, StatusText status);

    using Answer = HttpAnswer;
    enum class Outcome { Sent, Refused, Later, Misdirected };

    void run();
    // Sends what is pending while the server takes it; false when the
    // server is to be tried again later.
    bool sendPending(std::unique_lock<std::mutex>& lock);
    Answer post(const std::string& body);
    static Outcome Classify(const Answer& answer);
    void tell(const std::string& text);
    void tellCounts(std::unique_lock<std::mutex>& lock);

    // A frame the queue could not take is counted, and told at most once a minute.
    void tellNotQueued(const std::error_code& error);

    const SubmissionStation station_;
    const StatusText status_;
    SubmissionQueue queue_;
    RecentSubmissions recent_;
    void* curl_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool ending_ = false;
    Counts counts_;
    std::string toldCounts_;
    std::chrono::steady_clock::time_point nextCountsDue_;
    std::chrono::steady_clock::time_point nextNotQueuedDue_;
    std::uint64_t notQueuedTold_ = 0;
    // No try before this (Retry-After, or a pause for the operator). Sending thread only.
    std::chrono::steady_clock::time_point holdOffUntil_{};
    std::thread thread_;
};

}  // namespace norvane
