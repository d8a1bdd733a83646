#include "frame_submitter.h"

#include <curl/curl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

#include "decoder/retry_delay.h"
#include "sinks/http_post.h"
#include "decoder/version.h"

namespace norvane {
namespace {

// Enough of an answer to tell why a frame was refused.
constexpr std::size_t kLongestAnswer = 4096;
// How often a program without the lead looks whether it can take it.
constexpr std::chrono::seconds kLeadLook{1};
// A new frame is sent this much later, so that the flush to disk and the
// request do not compete with the decoding of the frames that come with it
// (a receiver hands over a beacon's copies and neighbours at once).
constexpr std::chrono::milliseconds kSettle{20};
constexpr int kSenderNice = 10;
// The longest wait between two of the tries after the end of the input.
constexpr std::chrono::seconds kLongestFinalWait{8};

std::int64_t WallMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// `text` on one line: control characters as blanks, none at the end.
std::string OneLine(std::string_view text)
{
    std::string line;
    for (const char c : text)
        line += static_cast<unsigned char>(c) < ' ' ? ' ' : c;
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

// The server's answer on one line, or its status when it said nothing.
std::string AnswerText(long status, const std::string& body)
{
    const std::string text = OneLine(body);
    return text.empty() ? "HTTP " + std::to_string(status) : text;
}

// The first line of an answer, short enough for a status line.
std::string FirstLine(const std::string& body)
{
    constexpr std::size_t kLongest = 120;
    return OneLine(std::string_view(body).substr(0, std::min(body.find('\n'), kLongest)));
}

// "HTTP 503 (busy)", "HTTP 201", or why no answer came.
std::string WhatCameBack(const HttpAnswer& answer)
{
    if (answer.status == 0)
        return answer.error.empty() ? std::string("no answer") : answer.error;
    const std::string first = FirstLine(answer.body);
    return "HTTP " + std::to_string(answer.status) + (first.empty() ? "" : " (" + first + ")");
}

}  // namespace

std::unique_ptr<FrameSubmitter> FrameSubmitter::Open(const SubmissionStation& station, const std::string& queueDir,
                                                   StatusText status, std::string& problem)
{
    std::unique_ptr<FrameSubmitter> submitter(new FrameSubmitter(station, std::move(status)));
    std::error_code error;
    if (!submitter->queue_.open(queueDir, error)) {
        problem = "the queue in " + queueDir + " cannot be used: " + error.message();
        return nullptr;
    }
    submitter->recent_.open(queueDir, WallMilliseconds());
    if (!submitter->curl_) {
        problem = "the HTTP library could not be set up";
        return nullptr;
    }
    submitter->thread_ = std::thread([s = submitter.get()] { s->run(); });
    return submitter;
}

FrameSubmitter::FrameSubmitter(SubmissionStation station, StatusText status)
    : station_(std::move(station)), status_(std::move(status))
{
    static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)ready;
    CURL* curl = curl_easy_init();
    curl_ = curl;
    if (!curl)
        return;
    static const std::string agent = std::string("norvane-decode/") + kVersion;
    curl_easy_setopt(curl, CURLOPT_URL, station_.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
    // A frame takes the server a moment; one that takes this long is lost
    // and is sent again.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
}

FrameSubmitter::~FrameSubmitter()
{
    finish();
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

FrameSubmitter::Offer FrameSubmitter::offer(std::string_view frameHex, std::int64_t unixMs)
{
    // Copies are told by the information field: the AX.25 header before it
    // differs between the channels that heard one beacon.
    constexpr std::size_t kHeaderDigits = 32;
    const std::string_view information = frameHex.substr(std::min(kHeaderDigits, frameHex.size()));
    const std::int64_t now = WallMilliseconds();
    if (recent_.contains(information, now)) {
        std::lock_guard lock(mutex_);
        ++counts_.copies;
        return Offer::Copy;
    }
    std::error_code error;
    if (!queue_.append(SubmissionFormBody(station_, frameHex, unixMs, kVersion), error)) {
        tellNotQueued(error);
        return Offer::NotStored;
    }
    recent_.note(information, now);
    std::unique_lock lock(mutex_);
    if (counts_.notQueued > 0 && notQueuedTold_ != 0) {
        // Room again: queueing has resumed by itself.
        notQueuedTold_ = 0;
        const std::string text = "SatNOGS DB: the queue in " + queue_.dir() + " takes frames again; " +
                                 std::to_string(counts_.notQueued) + " beacons were not queued";
        lock.unlock();
        tell(text);
        lock.lock();
    }
    ++counts_.queued;
    changed_.notify_all();
    return Offer::Queued;
}

void FrameSubmitter::tellNotQueued(const std::error_code& error)
{
    std::unique_lock lock(mutex_);
    ++counts_.notQueued;
    const auto now = std::chrono::steady_clock::now();
    if (notQueuedTold_ != 0 && now < nextNotQueuedDue_)
        return;
    nextNotQueuedDue_ = now + kStatusEvery;
    notQueuedTold_ = counts_.notQueued;
    const std::string text = "SatNOGS DB: the queue in " + queue_.dir() + " cannot be written: " + error.message() +
                             "; " + std::to_string(counts_.notQueued) + " beacons not queued";
    lock.unlock();
    tell(text);
}

FrameSubmitter::Counts FrameSubmitter::finish()
{
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
    return counts();
}

FrameSubmitter::Counts FrameSubmitter::counts() const
{
    std::lock_guard lock(mutex_);
    return counts_;
}

std::string FrameSubmitter::SentText(const Counts& counts)
{
    return "SatNOGS DB: " + std::to_string(counts.sent) + " frames sent, " + std::to_string(counts.waiting) +
           " waiting";
}

void FrameSubmitter::tell(const std::string& text)
{
    if (status_)
        status_(text);
}

void FrameSubmitter::tellCounts(std::unique_lock<std::mutex>& lock)
{
    counts_.waiting = queue_.leading() ? queue_.waiting() : queue_.countPending();
    const std::string text = SentText(counts_);
    nextCountsDue_ = std::chrono::steady_clock::now() + kStatusEvery;
    if (text == toldCounts_)
        return;
    toldCounts_ = text;
    lock.unlock();
    tell(text);
    lock.lock();
}

void FrameSubmitter::run()
{
    // On a small computer beside the receiver the decoding comes first: the
    // sender takes the processor when decoding leaves it free.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kSenderNice);
    std::unique_lock lock(mutex_);
    nextCountsDue_ = std::chrono::steady_clock::now() + kStatusEvery;
    RetryDelay delay;
    bool endingNoticed = false;
    int finalTries = 0;
    for (;;) {
        if (ending_ && !endingNoticed) {
            // The tries left are counted from the end of the input, starting at once.
            endingNoticed = true;
            delay.reset();
        }
        if (const auto now = std::chrono::steady_clock::now(); holdOffUntil_ > now) {
            // At the end of the input the tries left are quick ones: a server
            // that asked for more time gets the frames in the next run.
            if (endingNoticed && holdOffUntil_ - now > kLongestFinalWait)
                break;
            if (now >= nextCountsDue_)
                tellCounts(lock);
            changed_.wait_until(lock, std::min(holdOffUntil_, nextCountsDue_),
                                [&] { return ending_ && !endingNoticed; });
            continue;
        }
        const std::uint64_t sentBefore = counts_.sent;
        lock.unlock();
        const bool leading = queue_.tryLead();
        const bool drained = leading && sendPending(lock);
        lock.lock();
        // A server that took frames again is tried again soon after its next failure.
        if (counts_.sent != sentBefore)
            delay.reset();
        if (std::chrono::steady_clock::now() >= nextCountsDue_)
            tellCounts(lock);
        if (drained) {
            queue_.emptyWhenDone();
            delay.reset();
            if (ending_)
                break;
            // New frames wake the thread; another program's frames are
            // found within a second.
            const std::uint64_t queued = counts_.queued;
            if (changed_.wait_until(lock, std::min(nextCountsDue_, std::chrono::steady_clock::now() + kLeadLook),
                                    [&] { return ending_ || counts_.queued != queued; }) &&
                !ending_)
                changed_.wait_for(lock, kSettle, [&] { return ending_; });
            continue;
        }
        if (endingNoticed && ++finalTries >= kFinalTries)
            break;
        if (holdOffUntil_ > std::chrono::steady_clock::now())
            continue;  // waited for above
        const auto wait = leading ? delay.next() : kLeadLook;
        changed_.wait_for(lock, wait, [&] { return ending_ && !endingNoticed; });
    }
    toldCounts_.clear();
    tellCounts(lock);
    queue_.releaseLead();
}

bool FrameSubmitter::sendPending(std::unique_lock<std::mutex>& lock)
{
    while (std::optional<SubmissionQueue::Frame> frame = queue_.next()) {
        if (frame->damaged) {
            queue_.setAside(std::string(1, frame->markByte) + frame->body, 0, "damaged in the queue, not posted");
            queue_.mark(*frame, SubmissionQueue::kRefused);
            lock.lock();
            ++counts_.damaged;
            lock.unlock();
            tell("SatNOGS DB: a damaged line of the queue was set aside in " + queue_.dir() + "/refused, not posted");
            continue;
        }
        Answer answer;
        if (!queue_.syncedUpTo(frame->offset + frame->body.size() + 2))
            answer.error = "the queue could not be written to disk";
        else
            answer = post(frame->body);
        switch (Classify(answer)) {
        case Outcome::Sent:
            queue_.mark(*frame, SubmissionQueue::kSent);
            lock.lock();
            ++counts_.sent;
            lock.unlock();
            break;
        case Outcome::Refused: {
            const std::string text = AnswerText(answer.status, answer.body);
            queue_.setAside(SubmissionFrameOf(frame->body), answer.status, text);
            queue_.mark(*frame, SubmissionQueue::kRefused);
            lock.lock();
            ++counts_.refused;
            lock.unlock();
            tell("SatNOGS DB refused a frame: " + text);
            break;
        }
        case Outcome::Later:
            if (answer.retryAfter)
                holdOffUntil_ = std::chrono::steady_clock::now() + *answer.retryAfter;
            if (answer.status == 0)
                tell("SatNOGS DB at " + station_.url + " unreachable, " + std::to_string(queue_.waiting()) +
                     " frames waiting (" + WhatCameBack(answer) + ")");
            else
                tell("SatNOGS DB at " + station_.url + " answered " + WhatCameBack(answer) + ", " +
                     std::to_string(queue_.waiting()) + " frames waiting" +
                     (answer.retryAfter ? "; asked to wait " + std::to_string(answer.retryAfter->count()) + " s"
                                        : std::string()));
            return false;
        case Outcome::Misdirected: {
            // Not the database's answer: the frame may not be set aside, nor
            // counted as sent; the operator has to look at the address.
            holdOffUntil_ = std::chrono::steady_clock::now() + kOperatorPause;
            const std::string where =
                answer.status >= 300 && answer.status < 400
                    ? ", moved to " + (answer.location.empty() ? std::string("no address") : answer.location)
                    : std::string(", which is not 201 Created");
            tell("SatNOGS DB at " + station_.url + " answered " + WhatCameBack(answer) + where +
                 ": set the submission URL to the database's telemetry address; " + std::to_string(queue_.waiting()) +
                 " frames waiting");
            return false;
        }
        }
        lock.lock();
        if (std::chrono::steady_clock::now() >= nextCountsDue_)
            tellCounts(lock);
        lock.unlock();
    }
    return true;
}

FrameSubmitter::Outcome FrameSubmitter::Classify(const Answer& answer)
{
    const long status = answer.status;
    // The database answers a frame it took with 201 Created, and nothing else.
    if (status == 201)
        return Outcome::Sent;
    // No answer, a time-out, "too many requests" or a server error: later.
    if (status == 0 || status == 408 || status == 429 || status >= 500)
        return Outcome::Later;
    // The database's refusal of this frame would be the same next time.
    if (status >= 400)
        return Outcome::Refused;
    return Outcome::Misdirected;
}

FrameSubmitter::Answer FrameSubmitter::post(const std::string& body)
{
    return PostBody(curl_, body, kLongestAnswer);
}

}  // namespace norvane
