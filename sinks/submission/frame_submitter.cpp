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
// How often the operator hears of frames set aside unanswered.
constexpr std::chrono::minutes kUnansweredEvery{10};
// Copies are told by the information field: the AX.25 header before it
// differs between the channels that heard one beacon.
constexpr std::size_t kHeaderDigits = 32;

std::string_view InformationOf(std::string_view frameHex)
{
    return frameHex.substr(std::min(kHeaderDigits, frameHex.size()));
}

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

std::string Frames(std::uint64_t count) { return std::to_string(count) + " frames waiting"; }

}  // namespace

// One request on its way, as libcurl's callbacks see it.
struct FrameSubmitter::Request {
    FrameSubmitter& submitter;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    int sendings = 0;
    bool slowTold = false;

    // Ends the request at a stop's deadline; tells a request without an answer for long.
    static int Progress(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t);
    // Refuses a second sending of the request.
    static int BeforeSending(void* request, char*, char*, int, int);
};

std::unique_ptr<FrameSubmitter> FrameSubmitter::Open(const SubmissionStation& station, const std::string& queueDir,
                                                   StatusText status, std::string& problem, SubmitterTimes times)
{
    std::unique_ptr<FrameSubmitter> submitter(new FrameSubmitter(station, std::move(status), times));
    std::error_code error;
    if (!submitter->queue_.open(queueDir, error)) {
        problem = "the queue in " + queueDir + " cannot be used: " + error.message();
        return nullptr;
    }
    submitter->heard_.open(queueDir, WallMilliseconds(), RecentSubmissions::Use::ReadOnly);
    if (!submitter->curl_) {
        problem = "the HTTP library could not be set up";
        return nullptr;
    }
    submitter->thread_ = std::thread([s = submitter.get()] { s->run(); });
    return submitter;
}

FrameSubmitter::FrameSubmitter(SubmissionStation station, StatusText status, SubmitterTimes times)
    : station_(std::move(station)), status_(std::move(status)), times_(times)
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
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(times_.connect.count()));
    // A request that takes this long has lost its answer; a stop must not
    // wait for it either.
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(times_.answer.count()));
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, Request::Progress);
    curl_easy_setopt(curl, CURLOPT_PREREQFUNCTION, Request::BeforeSending);
}

FrameSubmitter::~FrameSubmitter()
{
    finish();
    curl_easy_cleanup(static_cast<CURL*>(curl_));
}

FrameSubmitter::Offer FrameSubmitter::offer(std::string_view frameHex, std::int64_t unixMs)
{
    const std::string_view information = InformationOf(frameHex);
    const std::int64_t now = WallMilliseconds();
    if (heard_.contains(information, unixMs, now)) {
        std::lock_guard lock(mutex_);
        ++counts_.copies;
        return Offer::Copy;
    }
    std::error_code error;
    if (!queue_.append(SubmissionFormBody(station_, frameHex, unixMs, kVersion), error)) {
        tellNotQueued(error);
        return Offer::NotStored;
    }
    heard_.note(information, unixMs, now);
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
    ++counts_.waiting;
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

void FrameSubmitter::stop(std::chrono::steady_clock::time_point deadline)
{
    requestStop(deadline);
    if (thread_.joinable())
        thread_.join();
}

void FrameSubmitter::requestStop(std::chrono::steady_clock::time_point deadline)
{
    std::lock_guard lock(mutex_);
    ending_ = true;
    stopping_ = true;
    endBy_ = std::min(endBy_, deadline);
    abortAt_ = endBy_.time_since_epoch().count();
    changed_.notify_all();
}

FrameSubmitter::Counts FrameSubmitter::finish()
{
    {
        std::lock_guard lock(mutex_);
        if (!ending_) {
            ending_ = true;
            endBy_ = std::chrono::steady_clock::now() + times_.ending;
            abortAt_ = endBy_.time_since_epoch().count();
        }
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

SinkStatus FrameSubmitter::status() const
{
    std::lock_guard lock(mutex_);
    SinkStatus status;
    status.waiting = counts_.waiting;
    status.state = state_ == SinkStatus::State::Idle && status.waiting > 0 ? SinkStatus::State::Sending : state_;
    status.reason = stateReason_;
    return status;
}

void FrameSubmitter::setState(SinkStatus::State state, std::string reason)
{
    std::lock_guard lock(mutex_);
    state_ = state;
    stateReason_ = std::move(reason);
}

std::string FrameSubmitter::SentText(const Counts& counts)
{
    return "SatNOGS DB: " + std::to_string(counts.sent) + " frames sent, " + std::to_string(counts.waiting) +
           " waiting";
}

std::string FrameSubmitter::LeftText(const Counts& counts, const std::string& queueDir)
{
    if (counts.waiting == 0)
        return SentText(counts);
    return "SatNOGS DB: " + std::to_string(counts.sent) + " frames sent, " + std::to_string(counts.waiting) +
           " wait for the next run in " + queueDir;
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
    const auto wakeForEnd = [&] { return ending_ && !endingNoticed; };
    for (;;) {
        if (ending_ && !endingNoticed) {
            // The tries left are counted from the end of the input, starting at once.
            endingNoticed = true;
            delay.reset();
        }
        if (endingNoticed && std::chrono::steady_clock::now() >= endBy_)
            break;
        if (const auto now = std::chrono::steady_clock::now(); holdOffUntil_ > now) {
            // A server that asked for more time than the end of the input
            // leaves gets the frames in the next run.
            if (endingNoticed && holdOffUntil_ >= endBy_)
                break;
            if (now >= nextCountsDue_)
                tellCounts(lock);
            changed_.wait_until(lock, std::min({holdOffUntil_, nextCountsDue_, endBy_}), wakeForEnd);
            continue;
        }
        const std::uint64_t sentBefore = counts_.sent;
        lock.unlock();
        const bool wasLeading = queue_.leading();
        const bool leading = queue_.tryLead();
        // Another run may have sent while this one did not lead.
        if (leading && !wasLeading)
            submitted_.open(queue_.dir(), WallMilliseconds(), RecentSubmissions::Use::Writing);
        const bool drained = leading && sendPending(lock);
        lock.lock();
        // A server that took frames again is tried again soon after its next failure.
        if (counts_.sent != sentBefore)
            delay.reset();
        if (std::chrono::steady_clock::now() >= nextCountsDue_)
            tellCounts(lock);
        if (drained) {
            queue_.emptyWhenDone();
            queue_.takeResend();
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
        // After a stop, one try is all; at the end of the input, a few.
        if (endingNoticed && (stopping_ || ++finalTries >= kFinalTries))
            break;
        if (holdOffUntil_ > std::chrono::steady_clock::now())
            continue;  // waited for above
        const auto wait = leading ? delay.next() : kLeadLook;
        changed_.wait_until(lock, std::min(endBy_, std::chrono::steady_clock::now() + wait), wakeForEnd);
    }
    counts_.waiting = queue_.leading() ? queue_.waiting() : queue_.countPending();
    state_ = SinkStatus::State::Ended;
    const std::string left = LeftText(counts_, queue_.dir());
    lock.unlock();
    queue_.releaseLead();
    tell(left);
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
        if (frame->markByte == SubmissionQueue::kOnItsWayAgain) {
            setAsideUnanswered(*frame, lock);
            continue;
        }
        if (frame->markByte == SubmissionQueue::kPending && isCopy(*frame)) {
            queue_.mark(*frame, SubmissionQueue::kCopy);
            lock.lock();
            ++counts_.copies;
            lock.unlock();
            continue;
        }
        const bool goOn = tryFrame(*frame, lock);
        const std::uint64_t waiting = queue_.waiting();
        lock.lock();
        counts_.waiting = waiting;
        if (!goOn) {
            lock.unlock();
            return false;
        }
        if (std::chrono::steady_clock::now() >= nextCountsDue_)
            tellCounts(lock);
        const bool stopNow = stopping_ && std::chrono::steady_clock::now() >= endBy_;
        lock.unlock();
        if (stopNow)
            return false;
    }
    return true;
}

bool FrameSubmitter::isCopy(const SubmissionQueue::Frame& frame)
{
    const std::optional<std::int64_t> received = SubmissionTimeOf(frame.body);
    return received && submitted_.contains(InformationOf(SubmissionFrameOf(frame.body)), *received, WallMilliseconds());
}

void FrameSubmitter::noteSubmitted(const SubmissionQueue::Frame& frame)
{
    if (const std::optional<std::int64_t> received = SubmissionTimeOf(frame.body))
        submitted_.note(InformationOf(SubmissionFrameOf(frame.body)), *received, WallMilliseconds());
}

bool FrameSubmitter::tryFrame(SubmissionQueue::Frame& frame, std::unique_lock<std::mutex>& lock)
{
    const char before = frame.markByte;
    // A frame tried before may be in the database already: its copies
    // behind it are known as copies before it goes again.
    if (before == SubmissionQueue::kOnItsWay)
        noteSubmitted(frame);
    const char onItsWay = before == SubmissionQueue::kPending ? SubmissionQueue::kOnItsWay
                                                               : SubmissionQueue::kOnItsWayAgain;
    Answer answer;
    bool went = false;
    // Marked on its way on disk first: a run that ends during the request
    // leaves the next one knowing that the frame may have arrived.
    if (!queue_.syncedUpTo(frame.offset + frame.body.size() + 2) || !queue_.markWaiting(frame, onItsWay, true))
        answer.error = "the queue could not be written to disk";
    else
        answer = post(frame.body, went);
    const Outcome outcome = Classify(answer, went);
    switch (outcome) {
    case Outcome::Sent:
        if (before == SubmissionQueue::kPending)
            noteSubmitted(frame);
        queue_.mark(frame, SubmissionQueue::kSent);
        lock.lock();
        ++counts_.sent;
        // At the end of the input, a server that takes frames gets them all:
        // the time left is counted from its last answer.
        if (ending_ && !stopping_) {
            endBy_ = std::chrono::steady_clock::now() + times_.ending;
            abortAt_ = endBy_.time_since_epoch().count();
        }
        lock.unlock();
        setState(SinkStatus::State::Sending);
        if (away_) {
            away_ = false;
            tell("SatNOGS DB at " + station_.url + " back, " + Frames(queue_.waiting()));
        }
        toldFailure_.clear();
        return true;
    case Outcome::Refused: {
        const std::string text = AnswerText(answer.status, answer.body);
        queue_.setAside(SubmissionFrameOf(frame.body), answer.status, text);
        queue_.mark(frame, SubmissionQueue::kRefused);
        lock.lock();
        ++counts_.refused;
        lock.unlock();
        tell("SatNOGS DB refused a frame: " + text);
        return true;
    }
    case Outcome::Lost:
        // The frame keeps its mark: it may be in the database.
        if (before == SubmissionQueue::kPending)
            noteSubmitted(frame);
        break;
    case Outcome::NotTaken:
    case Outcome::Misdirected:
        // The server has not kept it: the try does not count.
        queue_.markWaiting(frame, before, false);
        break;
    }
    bool stopped = false;
    {
        std::lock_guard guard(mutex_);
        stopped = stopping_ && std::chrono::steady_clock::now() >= endBy_;
    }
    // A request that a stop ended is no news about the server.
    if (!stopped)
        tellFailure(answer, outcome);
    return false;
}

void FrameSubmitter::setAsideUnanswered(const SubmissionQueue::Frame& frame, std::unique_lock<std::mutex>& lock)
{
    if (!queue_.setAsideUnanswered(frame))
        return;  // kept in the queue: tried again as it is
    queue_.mark(frame, SubmissionQueue::kUnanswered);
    lock.lock();
    const std::uint64_t count = ++counts_.unanswered;
    lock.unlock();
    const auto now = std::chrono::steady_clock::now();
    if (now < nextUnansweredDue_)
        return;
    nextUnansweredDue_ = now + kUnansweredEvery;
    tell("SatNOGS DB: " + std::to_string(count) + " frames went twice without an answer and are set aside in " +
         queue_.dir() + "/unanswered, not posted a third time; once the database is checked for them, " +
         "moving that file to " + queue_.dir() + "/resend has them tried once more");
}

void FrameSubmitter::tellFailure(const Answer& answer, Outcome outcome)
{
    away_ = true;
    const std::string waiting = Frames(queue_.waiting());
    if (outcome == Outcome::Misdirected) {
        // Not the database's answer: the frame may not be set aside, nor
        // counted as sent; the operator has to look at the address, and is
        // told again after each pause.
        holdOffUntil_ = std::chrono::steady_clock::now() + kOperatorPause;
        const std::string where =
            answer.status >= 300 && answer.status < 400
                ? ", moved to " + (answer.location.empty() ? std::string("no address") : answer.location)
                : std::string(", which is not 201 Created");
        const std::string text = "SatNOGS DB at " + station_.url + " answered " + WhatCameBack(answer) + where +
                                 ": set the submission URL to the database's telemetry address; " + waiting;
        setState(SinkStatus::State::Refused, text);
        tell(text);
        return;
    }
    if (answer.retryAfter)
        holdOffUntil_ = std::chrono::steady_clock::now() + *answer.retryAfter;
    const std::string text =
        answer.status == 0
            ? "SatNOGS DB at " + station_.url + " unreachable, " + waiting + " (" + WhatCameBack(answer) + ")"
            : "SatNOGS DB at " + station_.url + " answered " + WhatCameBack(answer) + ", " + waiting +
                  (answer.retryAfter ? "; asked to wait " + std::to_string(answer.retryAfter->count()) + " s"
                                     : std::string());
    setState(SinkStatus::State::Waiting, text);
    // A server that stays away is told once, not at every try.
    const std::string failure = answer.status == 0 ? std::string("unreachable") : std::to_string(answer.status);
    if (failure == toldFailure_ && !answer.retryAfter)
        return;
    toldFailure_ = failure;
    tell(text);
}

FrameSubmitter::Outcome FrameSubmitter::Classify(const Answer& answer, bool went)
{
    const long status = answer.status;
    // The database answers a frame it took with 201 Created, and nothing else.
    if (status == 201)
        return Outcome::Sent;
    // No answer to a request that left: the frame may have arrived.
    if (status == 0)
        return went ? Outcome::Lost : Outcome::NotTaken;
    // A time-out the server told, "too many requests" or a server error: later.
    if (status == 408 || status == 429 || status >= 500)
        return Outcome::NotTaken;
    // The database's refusal of this frame would be the same next time.
    if (status >= 400)
        return Outcome::Refused;
    return Outcome::Misdirected;
}

int FrameSubmitter::Request::BeforeSending(void* data, char*, char*, int, int)
{
    // libcurl sends a request again by itself when a connection it kept
    // closes without an answer; the frame may have arrived by then, and only
    // the submitter may decide to post it again.
    auto& request = *static_cast<Request*>(data);
    long sentBytes = 0;
    curl_easy_getinfo(static_cast<CURL*>(request.submitter.curl_), CURLINFO_REQUEST_SIZE, &sentBytes);
    if (++request.sendings > 1 && sentBytes > 0)
        return CURL_PREREQFUNC_ABORT;
    return CURL_PREREQFUNC_OK;
}

int FrameSubmitter::Request::Progress(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto& request = *static_cast<Request*>(data);
    FrameSubmitter& submitter = request.submitter;
    const auto now = std::chrono::steady_clock::now();
    // A stop ends the request on its way at its deadline.
    if (now.time_since_epoch().count() >= submitter.abortAt_.load())
        return 1;
    if (!request.slowTold && now - request.start >= submitter.times_.slow) {
        request.slowTold = true;
        submitter.away_ = true;
        const std::string text = "SatNOGS DB at " + submitter.station_.url + " slow: no answer in " +
                                 std::to_string(std::chrono::duration_cast<std::chrono::seconds>(submitter.times_.slow).count()) +
                                 " s, " + Frames(submitter.queue_.waiting());
        submitter.setState(SinkStatus::State::Waiting, text);
        submitter.tell(text);
    }
    return 0;
}

FrameSubmitter::Answer FrameSubmitter::post(const std::string& body, bool& went)
{
    CURL* curl = static_cast<CURL*>(curl_);
    Request request{*this};
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &request);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, &request);
    Answer answer = PostBody(curl_, body, kLongestAnswer);
    long requestSize = 0;
    curl_easy_getinfo(curl, CURLINFO_REQUEST_SIZE, &requestSize);
    went = requestSize > 0;
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_PREREQDATA, nullptr);
    return answer;
}

}  // namespace norvane
