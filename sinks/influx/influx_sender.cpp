#include "influx_sender.h"

#include <curl/curl.h>

#include <algorithm>
#include <utility>

#include "decoder/retry_delay.h"
#include "gzip_text.h"
#include "sinks/http_post.h"
#include "influx_answer.h"

namespace norvane {
namespace {

// Enough of an answer to read its error; a server that says more is cut off.
constexpr std::size_t kLongestAnswer = 64 * 1024;

std::string WriteUrl(const InfluxTarget& target)
{
    static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)ready;
    std::string base = target.url;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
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

InfluxSender::InfluxSender(InfluxTarget target, bool live, StatusText status, std::function<void()> refused,
                           std::size_t mostWaiting)
    : target_(std::move(target)),
      writeUrl_(WriteUrl(target_)),
      status_(std::move(status)),
      onRefused_(std::move(refused)),
      mostWaiting_(mostWaiting),
      live_(live)
{
    CURL* curl = curl_easy_init();
    curl_ = curl;
    if (curl) {
        curl_easy_setopt(curl, CURLOPT_URL, writeUrl_.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
        // A batch takes the server a second or two; one that takes minutes
        // is lost and is sent again (the same points only replace themselves).
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
        // A window that stops sending does not wait for a slow server's answer.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION,
                         +[](void* sender, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                             return static_cast<InfluxSender*>(sender)->abandoned_.load() ? 1 : 0;
                         });
        if (!target_.user.empty() || !target_.password.empty()) {
            curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
            curl_easy_setopt(curl, CURLOPT_USERNAME, target_.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, target_.password.c_str());
        }
    }
    thread_ = std::thread([this] { run(); });
}

InfluxSender::~InfluxSender()
{
    finish();
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

bool InfluxSender::add(std::string_view lines)
{
    std::unique_lock lock(mutex_);
    while (!lines.empty() && !refused_) {
        // The lines that fill the batch, or all of them.
        std::size_t count = 0;
        std::size_t cut = 0;
        while (count < kBatchPoints - filling_.points && cut < lines.size()) {
            const std::size_t end = lines.find('\n', cut);
            cut = end == std::string_view::npos ? lines.size() : end + 1;
            ++count;
        }
        counts_.handed += count;
        if (!gaveUp_) {
            if (filling_.points == 0)
                fillingSince_ = std::chrono::steady_clock::now();
            filling_.body.append(lines.data(), cut);
            filling_.points += count;
        }
        lines.remove_prefix(cut);
        if (filling_.points == kBatchPoints) {
            if (!live_)
                changed_.wait(lock, [this] { return waiting_.size() < kWaitingBatches || refused_ || gaveUp_; });
            if (refused_ || gaveUp_)
                filling_ = Batch{};
            else
                closeBatch();
        }
    }
    changed_.notify_all();
    return !refused_;
}

void InfluxSender::closeBatch()
{
    Batch batch = std::move(filling_);
    filling_ = Batch{};
    if (live_) {
        if (waitingPoints_ + batch.points > mostWaiting_) {
            counts_.notSent += batch.points;
            return;
        }
        // A batch behind another waits for a server that is slow or away:
        // packed, a million points fit in some tens of megabytes.
        if (!waiting_.empty()) {
            batch.body = GzipText(batch.body);
            batch.gzipped = true;
        }
    }
    waitingPoints_ += batch.points;
    waiting_.push_back(std::move(batch));
    changed_.notify_all();
}

void InfluxSender::run()
{
    std::unique_lock lock(mutex_);
    sendWaiting(lock);
    ended_ = true;
    changed_.notify_all();
}

void InfluxSender::sendWaiting(std::unique_lock<std::mutex>& lock)
{
    for (;;) {
        if (gaveUp_) {
            waiting_.clear();
            waitingPoints_ = 0;
            filling_ = Batch{};
            return;
        }
        if (waiting_.empty()) {
            const auto due = fillingSince_ + kBatchAge;
            if (filling_.points > 0 && (finishing_ || std::chrono::steady_clock::now() >= due)) {
                closeBatch();
                continue;
            }
            if (finishing_)
                return;
            if (filling_.points > 0)
                changed_.wait_until(lock, due);
            else
                changed_.wait(lock);
            continue;
        }
        // The front batch stays where it is while it is sent: the decoding
        // thread only appends behind it.
        const Batch& batch = waiting_.front();
        lock.unlock();
        send(batch);
        lock.lock();
        waitingPoints_ -= batch.points;
        waiting_.pop_front();
        if (refused_ || gaveUp_) {
            waiting_.clear();
            waitingPoints_ = 0;
            filling_ = Batch{};
            changed_.notify_all();
            return;
        }
        changed_.notify_all();
    }
}

void InfluxSender::send(const Batch& batch)
{
    RetryDelay delay;
    int failures = 0;
    bool limited = false;
    {
        std::lock_guard lock(mutex_);
        limited = !live_;
    }
    for (;;) {
        const Post answer = post(batch);
        const WriteAnswer read =
            answer.status != 0
                ? ReadWriteAnswer(answer.status, answer.body, target_.url, target_.database, batch.points,
                                  target_.credentialsRemedy)
                : WriteAnswer{WriteOutcome::Retry, 0, "InfluxDB at " + target_.url + " cannot be reached: " + answer.error};
        std::unique_lock lock(mutex_);
        unreachable_ = answer.status == 0;
        switch (read.outcome) {
        case WriteOutcome::Written:
            counts_.written += batch.points;
            return;
        case WriteOutcome::PartlyWritten:
            counts_.written += batch.points - read.dropped;
            // The first refusal is told; later ones are only counted.
            if (problem_.empty()) {
                problem_ = read.message;
                status_(read.message);
            }
            return;
        case WriteOutcome::Refused:
            refused_ = true;
            problem_ = read.message;
            status_(read.message);
            if (onRefused_)
                onRefused_();
            return;
        case WriteOutcome::Retry:
            break;
        }
        if (gaveUp_)
            return;  // stopped while the batch was on its way
        ++failures;
        if (limited && failures >= kTries) {
            gaveUp_ = true;
            problem_ = read.message;
            status_(read.message + ", given up after " + std::to_string(kTries) + " tries");
            return;
        }
        const auto wait = delay.next();
        status_(read.message + ", retrying in " + std::to_string(wait.count()) + " s");
        // The end of live input cuts a long wait short: the counted tries start then.
        changed_.wait_for(lock, wait, [&] { return (!limited && !live_) || gaveUp_; });
        if (gaveUp_)
            return;
        if (!limited && !live_) {
            limited = true;
            failures = 0;
            delay.reset();
        }
    }
}

InfluxSender::Post InfluxSender::post(const Batch& batch)
{
    Post result;
    CURL* curl = static_cast<CURL*>(curl_);
    if (!curl) {
        result.error = "the HTTP library could not be set up";
        return result;
    }
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: text/plain; charset=utf-8");
    // No "Expect: 100-continue" pause before each large body.
    headers = curl_slist_append(headers, "Expect:");
    if (batch.gzipped)
        headers = curl_slist_append(headers, "Content-Encoding: gzip");
    result = PostBody(curl, batch.body, kLongestAnswer, headers);
    curl_slist_free_all(headers);
    return result;
}

void InfluxSender::inputEnded()
{
    std::lock_guard lock(mutex_);
    live_ = false;
    changed_.notify_all();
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
    finishing_ = true;
    live_ = false;
    changed_.notify_all();
}

void InfluxSender::stop()
{
    std::lock_guard lock(mutex_);
    finishing_ = true;
    live_ = false;
    gaveUp_ = true;
    abandoned_ = true;
    changed_.notify_all();
}

bool InfluxSender::done() const
{
    std::lock_guard lock(mutex_);
    return ended_;
}

bool InfluxSender::wouldWait() const
{
    std::lock_guard lock(mutex_);
    return waiting_.size() >= kWaitingBatches && !refused_ && !gaveUp_;
}

InfluxSender::Counts InfluxSender::counts() const
{
    std::lock_guard lock(mutex_);
    Counts counts = counts_;
    counts.waiting = gaveUp_ || refused_ ? 0 : waitingPoints_ + filling_.points;
    counts.unreachable = unreachable_ && !ended_;
    return counts;
}

bool InfluxSender::refused() const
{
    std::lock_guard lock(mutex_);
    return refused_;
}

std::string InfluxSender::problem() const
{
    std::lock_guard lock(mutex_);
    return problem_;
}

}  // namespace norvane
