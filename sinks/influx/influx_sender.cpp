/*
 * Sends line-protocol points to an InfluxDB write endpoint from a background thread, through an
 * on-disk PointQueue. add() appends lines to the queue on the caller's thread and wakes the
 * sender. run() loops under mutex_: it leads the queue, takes batches with next(), and posts them
 * gzipped through post() and PostBody. send() then acts on ReadWriteAnswer's outcome: mark the
 * batch passed, set refused lines aside, back off for a retry, or pause and probe after a refusal.
 * stop() and finishLater() bound how long the loop keeps trying, and progress(), called by libcurl
 * during a post, aborts it at abortAt_ and reports a slow server once.
 */
#include "influx_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <utility>

#include "gzip_text.h"
#include "influx_answer.h"
#include "sinks/http_post.h"

namespace norvane {
namespace {

// Enough of an answer to read its error; a server that says more is cut off.
constexpr std::size_t kLongestAnswer = 64 * 1024;

std::string WriteUrl(const InfluxTarget& target)
{
    // A function-local static, so curl_global_init runs once, on the first call, before any easy
    // handle is made.
    static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)ready;
    std::string base = target.url;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    // The database name is percent-escaped for the query string; a null result leaves db= empty.
    char* database = curl_easy_escape(nullptr, target.database.data(), static_cast<int>(target.database.size()));
    std::string url = base + "/write?db=" + (database ? database : "") + "&precision=ns";
    curl_free(database);
    return url;
}

// Where the user information of an address ends ("user:password@"), or npos.
std::size_t UserInfoEnd(std::string_view url)
{
    const std::size_t scheme = url.find("://");
    if (scheme == std::string_view::npos)
        return std::string_view::npos;
    const std::size_t from = scheme + 3;
    // The authority ends at the first '/', '?' or '#' after the scheme; an '@' past that point
    // belongs to the path or query.
    const std::size_t authorityEnd = std::min(url.find_first_of("/?#", from), url.size());
    const std::size_t at = url.substr(0, authorityEnd).rfind('@');
    return at == std::string_view::npos || at < from ? std::string_view::npos : at + 1;
}

}  // namespace

std::string InfluxUrlProblem(std::string_view url)
{
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0)
        return "takes the server's address, http://HOST:PORT or https://...";
    if (UserInfoEnd(url) != std::string_view::npos)
        return "holds a user or password: put the user in INFLUX_USERNAME and the password in INFLUX_PASSWORD, "
               "or in the keyring from the window";
    return {};
}

bool IsInfluxUrl(std::string_view url) { return InfluxUrlProblem(url).empty(); }

std::string WithoutUserInfo(std::string_view url)
{
    const std::size_t end = UserInfoEnd(url);
    if (end == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, url.find("://") + 3)) + std::string(url.substr(end));
}

InfluxSender::InfluxSender(InfluxTarget target, StatusText status, const std::string& queueDir,
                           std::chrono::seconds countEvery)
    : target_(std::move(target)),
      writeUrl_(WriteUrl(target_)),
      status_(std::move(status)),
      queueDir_(queueDir),
      countEvery_(countEvery)
{
    auto queue = std::make_unique<PointQueue>();
    std::error_code error;
    // A queue that cannot be opened leaves queue_ null. add() then counts every point as not
    // queued, and run() ends at once because its loop needs queue_.
    if (queue->open(queueDir_, error)) {
        queue_ = std::move(queue);
    } else {
        problem_ = "InfluxDB: the queue in " + queueDir_ + " cannot be used (" + error.message() +
                   "): no points are sent";
        status_(problem_);
    }
    // curl_ stays null when no handle can be made; post() then returns an error without a status,
    // which send() treats as a retry.
    CURL* curl = curl_easy_init();
    curl_ = curl;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, writeUrl_.c_str());
        // No signals are used for time-outs, since posts run on a worker thread.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(kConnectTimeout.count()));
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(kAnswerTimeout.count()));
        // A stop ends a post on its way, and a post without an answer is told.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        // The unary plus turns the captureless lambda into the plain function pointer libcurl
        // takes; a nonzero return from progress() aborts the transfer.
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION,
                         +[](void* sender, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                             return static_cast<InfluxSender*>(sender)->progress();
                         });
        if (!target_.user.empty() || !target_.password.empty()) {
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(curl, CURLOPT_USERNAME, target_.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, target_.password.c_str());
        }
    }
    // The thread starts last, once the queue and handle are set up, because run() uses them at
    // once.
    thread_ = std::thread([this] { run(); });
}

InfluxSender::~InfluxSender()
{
    // A stop at the current time makes run() leave at its next check and progress() abort any post
    // in flight; the handle is freed only after the thread that uses it has been joined.
    stop(Clock::now());
    if (thread_.joinable())
        thread_.join();
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

void InfluxSender::add(std::string_view lines)
{
    // One point per newline; text without a newline is not queued at all.
    const auto points = static_cast<std::uint64_t>(std::count(lines.begin(), lines.end(), '\n'));
    if (points == 0)
        return;
    std::error_code error;
    // The disk append happens before the lock is taken, so a slow write does not hold up the
    // sender thread or counts().
    const bool queued = queue_ && queue_->append(lines, error);
    std::lock_guard lock(mutex_);
    counts_.handed += points;
    if (!queued) {
        counts_.notQueued += points;
        const auto now = Clock::now();
        // While appends keep failing, the message repeats at most once every kCountEvery; without
        // a queue nothing is said, since the constructor already told.
        if (queue_ && (!diskFull_ || now - lastDiskFull_ >= kCountEvery)) {
            tell("InfluxDB: points cannot be queued in " + queueDir_ + " (" + error.message() +
                 "); queueing resumes by itself once they can be");
            lastDiskFull_ = now;
        }
        // diskFull_ stays false without a queue, so the "queued again" line can only follow a real
        // failed append.
        diskFull_ = queue_ != nullptr;
        return;
    }
    if (diskFull_) {
        diskFull_ = false;
        tell("InfluxDB: points are queued again in " + queueDir_ + "; " + std::to_string(counts_.notQueued) +
             " were not");
    }
    changed_.notify_all();
}

void InfluxSender::run()
{
    using namespace std::chrono_literals;
    std::unique_lock lock(mutex_);
    // The count clock starts with the thread, so the first count line comes after countEvery_.
    lastCounts_ = Clock::now();
    while (queue_ && !gaveUp_) {
        const auto now = Clock::now();
        tellCounts(now);
        // After stop(), sending goes on until the deadline passes or a post made since the stop
        // has failed.
        if (stopping_ && (now >= deadline_ || failedSinceStop_))
            break;
        // Waits are a second at most, so that the count line comes on time.
        const auto nap = [&](Clock::time_point until) { changed_.wait_until(lock, std::min(until, now + 1s)); };
        lock.unlock();
        // tryLead runs without the lock so that add() and counts() are not held up meanwhile.
        const bool leading = queue_->tryLead();
        lock.lock();
        if (!leading) {
            // Another program sends from this queue: what waits is its to send.
            if (stopping_ || finishing_)
                break;
            nap(now + 1s);
            continue;
        }
        if (now < pausedUntil_) {
            // The operator's turn: what waits stays for when it is mended.
            if (stopping_ || finishing_)
                break;
            // During a refusal pause, a probe runs every kProbeEvery; a successful one lifts the
            // pause early.
            if (now >= probeAt_) {
                lock.unlock();
                const bool mended = probe();
                lock.lock();
                probeAt_ = Clock::now() + kProbeEvery;
                if (mended)
                    pausedUntil_ = {};
                continue;
            }
            nap(std::min(pausedUntil_, probeAt_));
            continue;
        }
        // While finishing with the link down, the loop ends kFinalTries after the failures began,
        // and no retry is scheduled past that end.
        if (finishing_ && failingSince_ && link_ != Link::Up) {
            // The final tries have their time; a server that asks for more gets it in the next run.
            const auto end = *failingSince_ + kFinalTries;
            if (now >= end)
                break;
            retryAt_ = std::min(retryAt_, end);
        }
        // After a stop, what waits gets one try at once.
        if (now < retryAt_ && !stopping_) {
            nap(retryAt_);
            continue;
        }
        lock.unlock();
        const PointQueue::Batch batch = queue_->next(kBatchPoints);
        if (batch.empty())
            queue_->emptyWhenDone();
        lock.lock();
        // A drained queue ends the loop once a stop or finish was asked for: nothing is left to
        // send.
        if (batch.empty()) {
            if (stopping_ || finishing_)
                break;
            changed_.wait_for(lock, 1s);  // add() wakes it
            continue;
        }
        lock.unlock();
        // send() takes the lock itself only to record the outcome, after the post.
        send(batch);
        lock.lock();
    }
    ended_ = true;
    changed_.notify_all();
}

void InfluxSender::send(const PointQueue::Batch& batch)
{
    // Damaged lines are set aside before posting and counted below, whatever the answer.
    if (batch.damagedLines > 0)
        queue_->setAside(batch.damaged, "lines of the queue that are no points, not posted");
    HttpAnswer answer;
    WriteAnswer read;
    const auto started = Clock::now();
    // A batch of only damaged lines posts nothing: read stays Written with 0 dropped, so the batch
    // is passed like a success.
    if (batch.points > 0) {
        {
            std::lock_guard lock(mutex_);
            // With neither stop nor finish there is no abort time. After a stop it is the stop
            // deadline; while finishing, it is kFinalTries after the failures began, or after this
            // post started.
            Clock::time_point abortAt = Clock::time_point::max();
            if (stopping_)
                abortAt = deadline_;
            else if (finishing_)
                abortAt = failingSince_.value_or(started) + kFinalTries;
            setAbortAt(abortAt);
        }
        answer = post(GzipText(batch.lines), true);
        // Status 0 means no HTTP answer (no connection, time-out, abort), read as Retry with
        // libcurl's error as the message.
        read = answer.status != 0 ? ReadWriteAnswer(answer.status, answer.body, target_.url, target_.database,
                                                    batch.points, target_.credentialsRemedy, answer.location)
                                  : WriteAnswer{WriteOutcome::Retry, 0, answer.error};
    }
    // Cleared on every outcome, so the next slow post is told again, and a success after a slow
    // post reports the server back.
    const bool wasSlow = saidSlow_.exchange(false);
    std::lock_guard lock(mutex_);
    counts_.damaged += batch.damagedLines;
    const auto now = Clock::now();
    const std::string server = "InfluxDB at " + target_.url;
    switch (read.outcome) {
    case WriteOutcome::PartlyWritten:
        // The whole batch is set aside, as the answer does not say which lines were refused.
        // `dropped` counts as refused and the rest as written.
        queue_->setAside(batch.lines, read.message);
        counts_.refused += read.dropped;
        if (now - lastBadPoints_ >= kCountEvery) {
            lastBadPoints_ = now;
            tell(read.message + "; set aside in " + queueDir_ + "/refused, never sent again");
        }
        [[fallthrough]];
    case WriteOutcome::Written:
        counts_.written += batch.points - read.dropped;
        // passed moves the queue past this batch; if that cannot be recorded, the batch may be
        // posted again.
        if (!queue_->passed(batch))
            tell("InfluxDB: the point reached cannot be kept in " + queueDir_ +
                 "/reached: the points sent may be sent again (they only replace themselves)");
        if (link_ != Link::Up || wasSlow)
            tell(server + " back, " + std::to_string(queue_->waiting()) + " waiting");
        link_ = Link::Up;
        problem_.clear();
        delay_.reset();
        failingSince_.reset();
        retryAt_ = {};
        return;
    case WriteOutcome::Retry: {
        failedSinceStop_ = stopping_;
        if (link_ == Link::Up)
            tell(server + " unreachable (" +
                 (answer.status != 0 ? read.message.substr(server.size() + 1) : read.message) +
                 "), " + std::to_string(queue_->waiting()) + " waiting");
        link_ = Link::Unreachable;
        // Retry-After is honoured only for 429 and 503; otherwise the wait is the next of
        // delay_'s.
        const bool asksToWait = (answer.status == 429 || answer.status == 503) && answer.retryAfter;
        retryAt_ = now + (asksToWait ? *answer.retryAfter : delay_.next());
        if (finishing_) {
            if (!failingSince_)
                failingSince_ = started;
            const auto end = *failingSince_ + kFinalTries;
            // gaveUp_ ends run()'s loop at its next turn.
            gaveUp_ = now >= end;
            retryAt_ = std::min(retryAt_, end);
        }
        return;
    }
    case WriteOutcome::Refused:
        failedSinceStop_ = stopping_;
        link_ = Link::Refused;
        problem_ = read.message;
        tell(read.message + "; " + std::to_string(queue_->waiting()) + " points wait in " + queueDir_ +
             ", sending paused for " + std::to_string(kRefusalPause.count()) + " minutes or until it is mended");
        // Sending stops for kRefusalPause, and run() probes from kProbeEvery on.
        pausedUntil_ = now + kRefusalPause;
        probeAt_ = now + kProbeEvery;
        return;
    }
}

bool InfluxSender::probe()
{
    {
        std::lock_guard lock(mutex_);
        setAbortAt(stopping_ ? deadline_ : Clock::time_point::max());
    }
    // An empty, uncompressed post to the write address: 204 or 200 means the server takes writes
    // again. Clearing saidSlow_ keeps a slow probe from turning the next success into a "back"
    // line.
    const HttpAnswer answer = post({}, false);
    saidSlow_ = false;
    return answer.status == 204 || answer.status == 200;
}

HttpAnswer InfluxSender::post(std::string_view body, bool gzipped)
{
    HttpAnswer result;
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl) {
        result.error = "the HTTP library could not be set up";
        return result;
    }
    // The list lives only for this post; PostBody takes it off the handle before it is freed
    // below.
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    // No "Expect: 100-continue" pause before each large body.
    headers = curl_slist_append(headers, "Expect:");
    if (gzipped)
        headers = curl_slist_append(headers, "Content-Encoding: gzip");
    // Non-zero only while a post runs, so progress() can time it; 0 means no post to call slow.
    postStart_ = Clock::now().time_since_epoch().count();
    result = PostBody(curl, body, kLongestAnswer, headers);
    postStart_ = 0;
    curl_slist_free_all(headers);
    return result;
}

int InfluxSender::progress()
{
    const Clock::rep now = Clock::now().time_since_epoch().count();
    // abortAt_ holds clock ticks; the maximum means never abort.
    if (now >= abortAt_.load())
        return 1;
    const Clock::rep start = postStart_.load();
    const auto slowAfter = std::chrono::duration_cast<Clock::duration>(kSlow).count();
    // The exchange makes the slow line come once until send() or probe() clears the flag.
    if (start != 0 && now - start >= slowAfter && !saidSlow_.exchange(true))
        status_("InfluxDB at " + target_.url + " slow: no answer in " + std::to_string(kSlow.count()) + " s, " +
                std::to_string(queue_->waiting()) + " waiting");
    return 0;
}

void InfluxSender::setAbortAt(Clock::time_point when) { abortAt_ = when.time_since_epoch().count(); }

void InfluxSender::tell(const std::string& text) { status_(text); }

void InfluxSender::tellCounts(Clock::time_point now)
{
    // A count line comes at most once every countEvery_, and only when the written or waiting
    // count changed.
    if (now - lastCounts_ < countEvery_)
        return;
    lastCounts_ = now;
    const std::uint64_t waiting = queue_ ? queue_->waiting() : 0;
    if (counts_.written == countedWritten_ && waiting == countedWaiting_)
        return;
    countedWritten_ = counts_.written;
    countedWaiting_ = waiting;
    tell("InfluxDB: " + std::to_string(counts_.written) + " points sent, " + std::to_string(waiting) + " waiting");
}

void InfluxSender::finish()
{
    finishLater();
    if (thread_.joinable())
        thread_.join();
}

void InfluxSender::finishLater()
{
    std::lock_guard lock(mutex_);
    // When the link is already down at the first finish request, the final tries are measured from
    // this moment.
    if (!finishing_ && link_ != Link::Up)
        failingSince_ = Clock::now();
    finishing_ = true;
    changed_.notify_all();
}

void InfluxSender::stop(std::chrono::steady_clock::time_point deadline)
{
    std::lock_guard lock(mutex_);
    // A second stop can only bring the deadline earlier.
    deadline_ = stopping_ ? std::min(deadline_, deadline) : deadline;
    stopping_ = true;
    // The abort time only moves earlier: a post already under a tighter limit keeps it.
    setAbortAt(std::min(deadline_, Clock::time_point(Clock::duration(abortAt_.load()))));
    changed_.notify_all();
}

bool InfluxSender::done() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

// True once at least two batches' worth of points wait.
bool InfluxSender::wouldWait() const { return queue_ && queue_->waiting() >= 2 * kBatchPoints; }

InfluxSender::Counts InfluxSender::counts() const
{
    std::lock_guard lock(mutex_);
    Counts counts = counts_;
    counts.waiting = queue_ ? queue_->waiting() : 0;
    counts.unreachable = link_ == Link::Unreachable;
    counts.paused = link_ == Link::Refused;
    return counts;
}

std::string InfluxSender::problem() const
{
    std::lock_guard lock(mutex_);
    return problem_;
}

}  // namespace norvane
