#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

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

// Posts line protocol to a time-series database's /write, in batches of at
// most kBatchPoints points or what came within kBatchAge, from a thread of
// its own, so that decoding goes on while a batch is on its way or waits for
// the server to come back.
//
// A server that cannot be reached or answers 5xx gets the same batch again
// after 1, 2, 4, ... 30 s: for live input as long as it lasts, for files (and
// once live input has ended) up to kTries tries, then the sender gives up.
// Files wait for the sender when kWaitingBatches batches are waiting, so
// memory stays flat; live input never waits: up to kMostWaitingLive points
// are kept (packed with gzip while they wait), the rest are counted as not
// sent.
class InfluxSender {
public:
    static constexpr std::size_t kBatchPoints = 5000;
    static constexpr std::chrono::seconds kBatchAge{1};
    static constexpr int kTries = 5;
    static constexpr std::size_t kWaitingBatches = 2;
    static constexpr std::size_t kMostWaitingLive = 1'000'000;

    // Told from the sending thread as it happens: retries, refused points,
    // a refusal for good, giving up.
    using StatusText = std::function<void(const std::string&)>;

    // `refused` is called from the sending thread when the server refuses
    // the points for good, so that live input, which may be silent for a
    // long time, can end at once. `mostWaiting`: the live limit.
    InfluxSender(InfluxTarget target, bool live, StatusText status, std::function<void()> refused = {},
                 std::size_t mostWaiting = kMostWaitingLive);
    ~InfluxSender();
    InfluxSender(const InfluxSender&) = delete;
    InfluxSender& operator=(const InfluxSender&) = delete;

    // Whole lines, one point each. False once the server refused points for
    // good (401, 404, ...): then nothing more is sent; problem() says why.
    bool add(std::string_view lines);
    // Live input has ended: the tries are counted from now on.
    void inputEnded();
    // Sends what is waiting and ends the sending thread.
    void finish();
    // As finish(), without waiting for it: a window keeps running meanwhile
    // and asks done().
    void finishLater();
    // Nothing more is sent: what waits is dropped and a wait for a retry ends
    // now; the batch on its way (if any) is the last.
    void stop();
    // The sending thread has ended (after finishLater(), stop() or a refusal).
    bool done() const;
    // add() of a full batch would wait for the server now (files only).
    bool wouldWait() const;

    struct Counts {
        std::uint64_t handed = 0;   // points added
        std::uint64_t written = 0;  // points the server stored
        std::uint64_t notSent = 0;  // live points beyond kMostWaitingLive
        std::uint64_t waiting = 0;  // points not yet taken by the server, nor given up
        bool unreachable = false;   // the last try got no answer at all
    };
    Counts counts() const;
    bool refused() const;
    // Why sending stopped or points were lost: the first such answer; empty
    // when there was none.
    std::string problem() const;

private:
    struct Batch {
        std::string body;
        std::size_t points = 0;
        bool gzipped = false;
    };
    using Post = HttpAnswer;

    void run();
    void sendWaiting(std::unique_lock<std::mutex>& lock);
    // Sends one batch until the server took it, refused it or was given up.
    void send(const Batch& batch);
    Post post(const Batch& batch);
    // The batch being filled goes to the queue (lock held).
    void closeBatch();

    const InfluxTarget target_;
    const std::string writeUrl_;
    const StatusText status_;
    const std::function<void()> onRefused_;
    const std::size_t mostWaiting_;
    void* curl_ = nullptr;

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool live_;
    bool finishing_ = false;
    bool refused_ = false;
    bool gaveUp_ = false;
    bool ended_ = false;
    std::atomic<bool> abandoned_{false};  // stop(): a post on its way ends too
    bool unreachable_ = false;
    Batch filling_;
    std::chrono::steady_clock::time_point fillingSince_;
    std::deque<Batch> waiting_;
    std::size_t waitingPoints_ = 0;
    Counts counts_;
    std::string problem_;
    std::thread thread_;
};

}  // namespace norvane
