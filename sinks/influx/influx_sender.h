#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "decoder/retry_delay.h"
#include "point_queue.h"
#include "sinks/http_post.h"

namespace norvane {

// What keeps `url` from being a server's base address as the sender takes it
// (http://HOST:PORT or https://...), as the end of a sentence that begins
// with the option or field: "takes the server's address, ..." or "holds a
// user or password: ..."; empty when it is one. A password in an address
// would be shown in status lines, written to settings files and seen by
// every user of the machine in the process list, so an address with a user
// in it is refused.
std::string InfluxUrlProblem(std::string_view url);
bool IsInfluxUrl(std::string_view url);
// `url` without the user and password that an address may hold before its host.
std::string WithoutUserInfo(std::string_view url);

// Where points go: the server's base address, the database, and the user
// and password when the server asks for them (empty: none).
struct InfluxTarget {
    std::string url;
    std::string database;
    std::string user;
    std::string password;
    // What a refused user or password is told to do, as in "set ... to a user
    // that may write to".
    std::string credentialsRemedy = "set INFLUX_USERNAME and INFLUX_PASSWORD to";
};

// Posts line protocol to a time-series database's /write from a queue on
// disk (PointQueue), oldest first, in batches of at most kBatchPoints, from
// a thread of its own. add() only appends to the queue, so a server that is
// away, slow or refusing never holds up the input; what it has not taken
// waits on disk for this run or the next.
//
// A server that cannot be reached, or answers 5xx, 408 or 429, gets the same
// batch again after 1, 2, 4, ... 30 s (or what its Retry-After asks). A
// refusal the operator must mend (no such database, a password, a moved
// address) pauses sending for kRefusalPause and is said again then; a probe
// that posts no points ends the pause as soon as it is mended. Points the
// server refuses for what they are (400) are set aside in the queue's file
// `refused`, never sent again.
//
// Journal lines go to `status`: unreachable, slow (no answer in kSlow), back,
// a refusal with its remedy, and once a minute while anything moved the
// count of points sent and waiting.
class InfluxSender {
public:
    static constexpr std::size_t kBatchPoints = 5000;
    static constexpr std::chrono::seconds kConnectTimeout{5};
    static constexpr std::chrono::seconds kAnswerTimeout{30};
    static constexpr std::chrono::seconds kSlow{10};
    static constexpr std::chrono::minutes kRefusalPause{10};
    static constexpr std::chrono::seconds kProbeEvery{10};
    // Once the input has ended, what waits is tried this long at most.
    static constexpr std::chrono::seconds kFinalTries{15};
    static constexpr std::chrono::minutes kCountEvery{1};

    using StatusText = std::function<void(const std::string&)>;

    // `queueDir`: the queue's folder (InfluxQueueFolder). When it cannot be
    // used, that is said at once and nothing is sent. `countEvery`: how
    // often the count line comes while anything moves.
    InfluxSender(InfluxTarget target, StatusText status, const std::string& queueDir,
                 std::chrono::seconds countEvery = kCountEvery);
    ~InfluxSender();
    InfluxSender(const InfluxSender&) = delete;
    InfluxSender& operator=(const InfluxSender&) = delete;

    // Whole lines, one point each, appended to the queue and synced: taken
    // when this returns, or counted as not queued (a full disk).
    void add(std::string_view lines);
    // The input has ended: what waits is sent, with kFinalTries for a server
    // that fails, then the sending thread ends. finish() waits for that.
    void finishLater();
    void finish();
    // Takes nothing more; what waits gets at most one last try, and the
    // sending thread ends, by `deadline` (a post on its way is ended). What
    // was not delivered stays in the queue.
    void stop(std::chrono::steady_clock::time_point deadline);
    // The sending thread has ended.
    bool done() const;
    // Two batches or more wait: a sender of a load shown holds back.
    bool wouldWait() const;

    struct Counts {
        std::uint64_t handed = 0;     // points added
        std::uint64_t notQueued = 0;  // points the queue could not take (a full disk)
        std::uint64_t written = 0;    // points the server stored
        std::uint64_t refused = 0;    // points the server refused (400), set aside
        std::uint64_t damaged = 0;    // lines of the queue that were no points, set aside
        std::uint64_t waiting = 0;    // points in the queue, whoever added them
        bool unreachable = false;     // the last try got no answer, or one to try again
        bool paused = false;          // a refusal waits for the operator
    };
    Counts counts() const;
    // The refusal that waits for the operator, or why the queue cannot be
    // used; empty when there is none.
    std::string problem() const;
    bool queueUsable() const { return queue_ != nullptr; }
    const std::string& queueDir() const { return queueDir_; }
    const std::string& url() const { return target_.url; }

private:
    using Clock = std::chrono::steady_clock;
    enum class Link { Up, Unreachable, Refused };

    void run();
    // Posts one batch and acts on the answer (lock not held).
    void send(const PointQueue::Batch& batch);
    // An empty write: the server says whether it would take points, and none are sent.
    bool probe();
    HttpAnswer post(std::string_view body, bool gzipped);
    // Lock held:
    void tell(const std::string& text);
    void tellCounts(Clock::time_point now);
    void setAbortAt(Clock::time_point when);
    int progress();

    const InfluxTarget target_;
    const std::string writeUrl_;
    const StatusText status_;
    const std::string queueDir_;
    const std::chrono::seconds countEvery_;
    std::unique_ptr<PointQueue> queue_;
    void* curl_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool finishing_ = false;
    bool stopping_ = false;
    bool failedSinceStop_ = false;
    bool ended_ = false;
    Clock::time_point deadline_;
    Link link_ = Link::Up;
    RetryDelay delay_;
    bool gaveUp_ = false;  // the final tries are over
    std::optional<Clock::time_point> failingSince_;  // while finishing: the first failure
    Clock::time_point retryAt_{};
    Clock::time_point pausedUntil_{};
    Clock::time_point probeAt_{};
    Clock::time_point lastCounts_;
    Clock::time_point lastDiskFull_{};
    Clock::time_point lastBadPoints_{};
    bool diskFull_ = false;
    std::uint64_t countedWritten_ = 0;
    std::uint64_t countedWaiting_ = 0;
    Counts counts_;
    std::string problem_;

    // Read by libcurl's progress callback during a post.
    std::atomic<Clock::rep> abortAt_{Clock::time_point::max().time_since_epoch().count()};
    std::atomic<Clock::rep> postStart_{0};
    std::atomic<bool> saidSlow_{false};

    std::thread thread_;
};

}  // namespace norvane
