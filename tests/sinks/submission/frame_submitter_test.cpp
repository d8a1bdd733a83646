// The submitter against the test's own frame-sharing server: order, retries,
// refusals, copies and the queue on disk, shared by two submitters.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "sinks/submission/frame_submitter.h"
#include "tests/sinks/submission/submission_test_server.h"

namespace norvane {
namespace {

using namespace std::chrono_literals;
using testing::SubmissionTestServer;

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "norvane-submission-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string path(const std::string& name = "") const { return name.empty() ? path_ : path_ + "/" + name; }
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string path_;
};

// A beacon's hex: a 16-byte header that names the channel, then 41
// information bytes that tell beacons apart.
std::string Frame(int id, int channel = 0)
{
    char header[40];
    std::snprintf(header, sizeof header, "82A0A4A69E9C60A0A682A840406003F%d", channel);
    char information[90];
    std::snprintf(information, sizeof information, "%08X", id);
    return header + std::string(information) + std::string(82 - 8, 'A');
}

// The station of the frames that a test writes into the queue itself.
SubmissionStation QueuedStation()
{
    SubmissionStation station;
    station.callsign = "DL0ABC";
    station.latitude = 1.0;
    station.longitude = 1.0;
    station.noradId = 42017;
    return station;
}

class FrameSubmitterTest : public ::testing::Test {
protected:
    std::unique_ptr<FrameSubmitter> open(const std::string& state = "state")
    {
        SubmissionStation station;
        station.callsign = "DL0ABC";
        station.latitude = 49.73145;
        station.longitude = 8.95564;
        station.noradId = 42017;
        station.url = server.url();
        std::string problem;
        auto submitter = FrameSubmitter::Open(
            station, dir.path(state),
            [this](const std::string& text) {
                std::lock_guard lock(toldMutex);
                told += text + "\n";
            },
            problem, times);
        EXPECT_TRUE(submitter) << problem;
        return submitter;
    }
    void forgetTold()
    {
        std::lock_guard lock(toldMutex);
        told.clear();
    }
    std::string toldText()
    {
        std::lock_guard lock(toldMutex);
        return told;
    }
    bool waitForTold(const std::string& text)
    {
        for (int i = 0; i < 2000 && toldText().find(text) == std::string::npos; ++i)
            std::this_thread::sleep_for(10ms);
        return toldText().find(text) != std::string::npos;
    }
    std::vector<std::string> takenFrames() const
    {
        std::vector<std::string> frames;
        for (const auto& fields : server.taken())
            frames.push_back(fields.at("frame"));
        return frames;
    }

    // How often the server took each frame, by its hex.
    std::map<std::string, int> copiesTaken() const
    {
        std::map<std::string, int> copies;
        for (const std::string& frame : takenFrames())
            ++copies[frame];
        return copies;
    }

    TempDir dir;
    SubmissionTestServer server;
    // Short, so that a lost answer costs the test a fraction of a second.
    SubmitterTimes times{std::chrono::milliseconds(500), std::chrono::milliseconds(500), std::chrono::milliseconds(1000),
                         std::chrono::milliseconds(3000)};
    std::mutex toldMutex;
    std::string told;
};

TEST_F(FrameSubmitterTest, EveryFrameGoesOnceInOrderAndTheQueueEmpties)
{
    // Made private whatever the user's umask: what the station heard is its own.
    const mode_t umaskBefore = ::umask(022);
    auto submitter = open();
    ::umask(umaskBefore);
    std::vector<std::string> frames;
    for (int id = 1; id <= 5; ++id) {
        frames.push_back(Frame(id));
        EXPECT_EQ(submitter->offer(frames.back(), 1797157293000 + id), FrameSubmitter::Offer::Queued);
    }
    const FrameSubmitter::Counts counts = submitter->finish();
    EXPECT_EQ(takenFrames(), frames);
    EXPECT_EQ(server.taken().at(2).at("timestamp"), "2026-12-13T10:21:33.003Z");
    EXPECT_EQ(counts.sent, 5u);
    EXPECT_EQ(counts.waiting, 0u);
    EXPECT_EQ(server.connections(), 1) << "one connection kept alive";
    EXPECT_EQ(std::filesystem::file_size(dir.path("state/queue")), 0u);
    EXPECT_NE(toldText().find("SatNOGS DB: 5 frames sent, 0 waiting"), std::string::npos) << toldText();
    struct stat info {};
    ASSERT_EQ(::stat(dir.path("state").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* file : {"state/queue", "state/lock", "state/recent"}) {
        ASSERT_EQ(::stat(dir.path(file).c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
}

// A server that cannot be reached and one that answers 503 are tried again
// until they take the frames: each once, oldest first.
TEST_F(FrameSubmitterTest, FramesWaitForAServerThatIsAwayOrBusy)
{
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down ? "down" : "busy");
        const std::size_t before = server.takenCount();
        down ? server.setDown(true) : server.setBusy(true);
        forgetTold();
        auto submitter = open();
        std::vector<std::string> frames;
        for (int id = 1; id <= 3; ++id) {
            frames.push_back(Frame(id + (down ? 0 : 100)));
            submitter->offer(frames.back(), 1797157293000);
        }
        EXPECT_TRUE(waitForTold("SatNOGS DB at " + server.url() +
                                (down ? " unreachable, 3 frames waiting (" : " answered HTTP 503 (busy), 3 frames waiting")))
            << toldText();
        EXPECT_EQ(server.takenCount(), before);
        down ? server.setDown(false) : server.setBusy(false);
        ASSERT_TRUE(server.waitForTaken(before + 3)) << toldText();
        frames.push_back(Frame(7 + (down ? 0 : 100)));
        submitter->offer(frames.back(), 1797157293000);
        EXPECT_EQ(submitter->finish().sent, 4u);
        const auto all = takenFrames();
        EXPECT_EQ(std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()), frames);
    }
}

TEST_F(FrameSubmitterTest, ARefusedFrameIsSetAsideAndTheRestGoesOn)
{
    server.refuseFramesWith(Frame(2).substr(32, 8));
    {
        auto submitter = open();
        for (int id = 1; id <= 3; ++id)
            submitter->offer(Frame(id), 1797157293000);
        const FrameSubmitter::Counts counts = submitter->finish();
        EXPECT_EQ(counts.refused, 1u);
        EXPECT_EQ(counts.sent, 2u);
    }
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{Frame(1), Frame(3)}));
    EXPECT_NE(toldText().find("SatNOGS DB refused a frame: {\"frame\": [\"This frame is refused by the test.\"]}"),
              std::string::npos)
        << toldText();
    const std::string refused = dir.read("state/refused");
    EXPECT_NE(refused.find(" " + Frame(2) + " 400 {\"frame\""), std::string::npos) << refused;
    EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 1);

    // Never tried again.
    open()->finish();
    EXPECT_EQ(server.badRequests().size(), 1u);
}

// What an earlier run left goes first; a last line that a power cut cut off
// is cut off the queue, never posted, and does not swallow the next frame.
TEST_F(FrameSubmitterTest, AQueueLeftByAnEarlierRunGoesFirst)
{
    const SubmissionStation station = QueuedStation();
    {
        SubmissionQueue earlier;
        std::error_code error;
        ASSERT_TRUE(earlier.open(dir.path("state"), error)) << error.message();
        ASSERT_TRUE(earlier.append(SubmissionFormBody(station, Frame(1), 0, "0.1"), error));
        ASSERT_TRUE(earlier.append(SubmissionFormBody(station, Frame(2), 0, "0.1"), error));
        std::ofstream(dir.path("state/queue"), std::ios::app) << "PnoradID=42017&source=DL0ABC&timest";
    }
    auto submitter = open();
    EXPECT_EQ(dir.read("state/queue").find("timest\n"), std::string::npos) << "the cut line is cut off";
    submitter->offer(Frame(3), 1797157293000);
    const FrameSubmitter::Counts counts = submitter->finish();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{Frame(1), Frame(2), Frame(3)}));
    EXPECT_EQ(server.taken().front().at("version"), "0.1") << "sent as it was queued";
    EXPECT_TRUE(server.badRequests().empty());
    EXPECT_EQ(counts.refused, 0u);
    EXPECT_EQ(counts.waiting, 0u);
}

// Lines that are no frame as this program queues them are set aside with a
// word, never posted: a stray line end, an unknown mark, a changed byte.
TEST_F(FrameSubmitterTest, ADamagedLineOfTheQueueIsSetAsideNotPosted)
{
    const SubmissionStation station = QueuedStation();
    const std::string two = SubmissionFormBody(station, Frame(2), 0, "0.2");
    std::string changed = SubmissionFormBody(station, Frame(4), 0, "0.2");
    changed[changed.find("&frame=") + 9] = 'x';
    std::filesystem::create_directories(dir.path("state"));
    std::ofstream(dir.path("state/queue"))
        << 'P' << SubmissionFormBody(station, Frame(1), 0, "0.2") << "\n"
        << 'P' << two.substr(0, 40) << "\n" << two.substr(40) << "\n"   // a stray line end
        << 'X' << SubmissionFormBody(station, Frame(3), 0, "0.2") << "\n"  // an unknown mark
        << "\n"
        << 'P' << changed << "\n"
        << 'P' << SubmissionFormBody(station, Frame(5), 0, "0.2") << "\n";
    const FrameSubmitter::Counts counts = open()->finish();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{Frame(1), Frame(5)}));
    EXPECT_TRUE(server.badRequests().empty());
    EXPECT_EQ(counts.damaged, 4u);
    EXPECT_EQ(counts.waiting, 0u);
    const std::string refused = dir.read("state/refused");
    EXPECT_EQ(std::count(refused.begin(), refused.end(), '\n'), 4) << refused;
    EXPECT_NE(refused.find(" X" + SubmissionFormBody(station, Frame(3), 0, "0.2") + " 0 damaged"), std::string::npos)
        << refused;
    EXPECT_NE(toldText().find("a damaged line of the queue was set aside in " + dir.path("state") + "/refused"),
              std::string::npos)
        << toldText();
}

// A FIFO in the queue's place would block the start, a link to a device would
// be read without end: both are refused at once.
TEST_F(FrameSubmitterTest, AQueueThatIsNoRegularFileIsRefusedAtOnce)
{
    std::filesystem::create_directories(dir.path("state"));
    ASSERT_EQ(::mkfifo(dir.path("state/queue").c_str(), 0600), 0);
    SubmissionStation station = QueuedStation();
    station.url = server.url();
    for (const char* target : {"", "/dev/zero"}) {
        if (target[0]) {
            std::filesystem::remove(dir.path("state/queue"));
            std::filesystem::create_symlink(target, dir.path("state/queue"));
        }
        std::string problem;
        const auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(FrameSubmitter::Open(station, dir.path("state"), {}, problem));
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
        EXPECT_EQ(problem, "the queue in " + dir.path("state") + " cannot be used: it is not a regular file");
    }
}

// A full disk (here, a file size limit) takes no line half: the beacons it
// refuses are counted and told once, and queueing resumes by itself.
TEST_F(FrameSubmitterTest, AFullDiskCutsNoLineAndQueueingResumesWhenThereIsRoom)
{
    server.setDown(true);  // the frames stay in the queue
    auto submitter = open();
    ASSERT_EQ(submitter->offer(Frame(1), 1797157293000), FrameSubmitter::Offer::Queued);
    const std::uintmax_t size = std::filesystem::file_size(dir.path("state/queue"));

    struct rlimit before {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit full = before;
    full.rlim_cur = size + 10;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &full), 0);
    const FrameSubmitter::Offer second = submitter->offer(Frame(2), 1797157293000);
    const FrameSubmitter::Offer third = submitter->offer(Frame(3), 1797157293000);
    const std::uintmax_t sizeWhenFull = std::filesystem::file_size(dir.path("state/queue"));
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &before), 0);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(second, FrameSubmitter::Offer::NotStored);
    EXPECT_EQ(third, FrameSubmitter::Offer::NotStored);
    EXPECT_EQ(sizeWhenFull, size) << "a line is whole or absent";
    EXPECT_EQ(submitter->offer(Frame(4), 1797157293000), FrameSubmitter::Offer::Queued);
    server.setDown(false);
    const FrameSubmitter::Counts counts = submitter->finish();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{Frame(1), Frame(4)}));
    EXPECT_EQ(counts.notQueued, 2u);
    const std::string told = toldText();
    EXPECT_NE(told.find("the queue in " + dir.path("state") + " cannot be written: File too large; 1 beacons not queued"),
              std::string::npos)
        << told;
    EXPECT_EQ(told.find("2 beacons not queued\n"), std::string::npos) << "told once a minute at most";
    EXPECT_NE(told.find("takes frames again; 2 beacons were not queued"), std::string::npos) << told;
}

// Only 201 means that the database took a frame. A redirection, a 200 or a
// 204 comes from something else: the frames wait, and the operator hears
// where it points. A server that asks for time gets it, even at the end of
// the input, when it then gets the frames in the next run.
TEST_F(FrameSubmitterTest, AnswersAreTakenAsTheDatabaseGivesThem)
{
    using Canned = SubmissionTestServer::Canned;
    const std::string moved = "https://db.example.org/api/telemetry/";
    struct Case {
        const char* name;
        Canned answer;
        std::string told;
    } cases[] = {
        {"an HTML page", {200, "OK", "Content-Type: text/html\r\n", "<html><body>Welcome\n</body></html>"},
         "answered HTTP 200 (<html><body>Welcome), which is not 201 Created: set the submission URL"},
        {"no content", {204, "No Content", "", ""}, "answered HTTP 204, which is not 201 Created"},
        {"moved for good", {301, "Moved Permanently", "Location: " + moved + "\r\n", ""},
         "answered HTTP 301, moved to " + moved + ": set the submission URL to the database's telemetry address; "
         "2 frames waiting"},
        {"moved for now", {307, "Temporary Redirect", "Location: " + moved + "\r\n", ""},
         "answered HTTP 307, moved to " + moved},
        {"too many requests for an hour", {429, "Too Many Requests", "Retry-After: 3600\r\n", "{\"detail\": \"slow\"}"},
         "answered HTTP 429 ({\"detail\": \"slow\"}), 2 frames waiting; asked to wait 3600 s"},
    };
    int run = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forgetTold();
        server.setCanned(c.answer);
        const std::size_t before = server.cannedTimes().size();
        const auto start = std::chrono::steady_clock::now();
        {
            auto submitter = open();
            submitter->offer(Frame(++run * 10 + 1), 1797157293000);
            submitter->offer(Frame(run * 10 + 2), 1797157293000);
            ASSERT_TRUE(waitForTold(c.told)) << toldText();
            const FrameSubmitter::Counts counts = submitter->finish();
            EXPECT_EQ(counts.sent, 0u);
            EXPECT_EQ(counts.refused, 0u);
            EXPECT_EQ(counts.waiting, 2u);
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s) << "the end of the input does not wait";
        EXPECT_EQ(server.cannedTimes().size() - before, 1u) << "asked once, not again at the end";
        // The next run, to the database itself, sends them.
        server.setCanned(std::nullopt);
        const std::size_t taken = server.takenCount();
        EXPECT_EQ(open()->finish().sent, 2u);
        EXPECT_EQ(server.takenCount(), taken + 2);
    }
}

// Retry-After, in seconds or as a date, holds the next try back that long.
TEST_F(FrameSubmitterTest, ARetryAfterIsWaitedFor)
{
    using Canned = SubmissionTestServer::Canned;
    // The date is made when it is answered, three seconds ahead (a date has
    // no fractions of a second).
    const auto inThreeSeconds = [] {
        const std::time_t when = std::time(nullptr) + 3;
        char date[64];
        std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", std::gmtime(&when));
        return std::string(date);
    };
    int id = 0;
    for (const bool asDate : {false, true}) {
        const std::string retryAfter = asDate ? inThreeSeconds() : "2";
        SCOPED_TRACE(retryAfter);
        forgetTold();
        server.setCanned(Canned{503, "Service Unavailable", "Retry-After: " + retryAfter + "\r\n", "maintenance"});
        const std::size_t before = server.cannedTimes().size();
        auto submitter = open();
        ASSERT_EQ(submitter->offer(Frame(++id), 1797157293000), FrameSubmitter::Offer::Queued);
        ASSERT_TRUE(waitForTold("answered HTTP 503 (maintenance), 1 frames waiting")) << toldText();
        server.setCanned(std::nullopt);
        ASSERT_TRUE(server.waitForTaken(server.takenCount() + 1, 10s));
        const auto asked = server.cannedTimes().at(before);
        EXPECT_EQ(server.cannedTimes().size(), before + 1);
        EXPECT_GE(std::chrono::steady_clock::now() - asked, 1900ms) << "not tried again before the time asked";
        submitter->finish();
    }
}

// The same information bytes on another channel, or again after a restart
// within ten minutes, are one beacon; older ones are forgotten.
TEST_F(FrameSubmitterTest, CopiesWithinTenMinutesGoOnce)
{
    {
        auto submitter = open();
        EXPECT_EQ(submitter->offer(Frame(1, 0), 1797157293000), FrameSubmitter::Offer::Queued);
        EXPECT_EQ(submitter->offer(Frame(1, 1), 1797157293000), FrameSubmitter::Offer::Copy);
        EXPECT_EQ(submitter->offer(Frame(2, 1), 1797157293000), FrameSubmitter::Offer::Queued);
        EXPECT_EQ(submitter->finish().copies, 1u);
    }
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    std::ofstream(dir.path("state/recent"), std::ios::app)
        << now - 11 * 60 * 1000 << ' ' << Frame(3).substr(32) << '\n';
    auto submitter = open();
    EXPECT_EQ(submitter->offer(Frame(1, 0), 1797157293000), FrameSubmitter::Offer::Copy) << "after a restart";
    EXPECT_EQ(submitter->offer(Frame(3, 0), 1797157293000), FrameSubmitter::Offer::Queued) << "eleven minutes ago";
    submitter->finish();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{Frame(1, 0), Frame(2, 1), Frame(3, 0)}));
}

// Two programs on one queue: one sends, the other's frames go through it,
// and no frame goes twice.
TEST_F(FrameSubmitterTest, TwoSubmittersOnOneQueueSendEachFrameOnce)
{
    auto first = open();
    auto second = open();
    std::set<std::string> frames;
    for (int id = 1; id <= 40; ++id) {
        frames.insert(Frame(id));
        (id % 2 ? first : second)->offer(Frame(id), 1797157293000);
        if (id == 20)
            first->finish();  // the other takes the lead
    }
    second->finish();
    first->finish();
    const auto taken = takenFrames();
    EXPECT_EQ(std::set<std::string>(taken.begin(), taken.end()), frames);
    EXPECT_EQ(taken.size(), frames.size()) << "a frame went twice";
}

// Two runs on one queue (two receiver channels) hearing the same beacons:
// whichever sends posts each beacon once, and the other copies are counted.
TEST_F(FrameSubmitterTest, TwoRunsHearingTheSameBeaconsSendEachOnce)
{
    auto first = open();
    auto second = open();
    for (int id = 1; id <= 20; ++id) {
        EXPECT_EQ(first->offer(Frame(id, 1), 1797157293000 + id), FrameSubmitter::Offer::Queued);
        EXPECT_EQ(second->offer(Frame(id, 2), 1797157293100 + id), FrameSubmitter::Offer::Queued);
    }
    const FrameSubmitter::Counts a = first->finish();
    const FrameSubmitter::Counts b = second->finish();
    std::set<std::string> beacons;
    for (const std::string& frame : takenFrames())
        beacons.insert(frame.substr(32));
    EXPECT_EQ(beacons.size(), 20u);
    EXPECT_EQ(takenFrames().size(), 20u) << "a beacon went twice";
    EXPECT_EQ(a.copies + b.copies, 20u);
    EXPECT_EQ(a.sent + b.sent, 20u);
}

// A beacon is a copy only within ten minutes of receive time, as its form
// body gives it, whoever queued it.
TEST_F(FrameSubmitterTest, TheSameBytesReceivedElevenMinutesApartAreTwoBeacons)
{
    constexpr std::int64_t kEleven = 11 * 60 * 1000;
    auto submitter = open();
    EXPECT_EQ(submitter->offer(Frame(1, 0), 1797157293000), FrameSubmitter::Offer::Queued);
    EXPECT_EQ(submitter->offer(Frame(1, 1), 1797157293000 + kEleven), FrameSubmitter::Offer::Queued);
    EXPECT_EQ(submitter->offer(Frame(1, 2), 1797157293000 + 9 * 60 * 1000), FrameSubmitter::Offer::Copy);
    submitter->finish();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{Frame(1, 0), Frame(1, 1)}));
}

// The database cannot tell a frame posted twice from two beacons: a frame
// whose answer was lost goes once more, before anything else, and after a
// second lost answer it is set aside unposted, never a third time. A frame
// whose answer came goes once.
TEST_F(FrameSubmitterTest, AFrameWhoseAnswerIsLostReachesTheServerAtMostTwice)
{
    using Fate = SubmissionTestServer::AnswerFate;
    struct Case {
        const char* name;
        bool keptConnection;  // a frame answered first, so that the connection is kept
        Fate fate;
        int answersLost;
        int copiesOfFirst;
        bool setAside;
    } cases[] = {
        {"answered late once", false, Fate::Late, 1, 2, false},
        {"answered late always", false, Fate::Late, -1, 2, true},
        {"dropped once", false, Fate::Dropped, 1, 2, false},
        // libcurl itself would post again on a kept connection closed
        // without an answer.
        {"dropped twice on a kept connection", true, Fate::Dropped, 2, 2, true},
    };
    int id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string state = std::string("state-") + std::to_string(id);
        forgetTold();
        auto submitter = open(state);
        if (c.keptConnection) {
            const std::size_t taken = server.takenCount();
            submitter->offer(Frame(++id), 1797157293000);
            ASSERT_TRUE(server.waitForTaken(taken + 1));
            std::this_thread::sleep_for(100ms);  // its answer read
        }
        server.setAnswerFate(c.fate, 900ms, c.answersLost);
        const std::string first = Frame(++id);
        const std::string second = Frame(++id);
        const std::size_t before = server.takenCount();
        submitter->offer(first, 1797157293000);
        ASSERT_TRUE(server.waitForTaken(before + 1));
        if (c.setAside) {
            ASSERT_TRUE(waitForTold("set aside in " + dir.path(state) + "/unanswered")) << toldText();
        }
        server.setAnswerFate(Fate::Given);
        submitter->offer(second, 1797157293000);
        const FrameSubmitter::Counts counts = submitter->finish();
        const auto copies = copiesTaken();
        EXPECT_EQ(copies.at(first), c.copiesOfFirst);
        EXPECT_EQ(copies.at(second), 1);
        EXPECT_EQ(counts.unanswered, c.setAside ? 1u : 0u);
        EXPECT_EQ(counts.waiting, 0u);
        const std::string unanswered = dir.read(state + "/unanswered");
        EXPECT_EQ(!unanswered.empty(), c.setAside) << unanswered;
        if (c.setAside) {
            EXPECT_NE(unanswered.find("&frame=" + first + "&"), std::string::npos) << unanswered;
        }
    }
}

// A run that ended during a request leaves its frame marked on its way: the
// next run tries it once more, or sets it aside when it went twice. Moved
// to `resend` by the operator, set-aside frames are tried once more.
TEST_F(FrameSubmitterTest, FramesOnTheirWayWhenARunEndedAreTriedOnceMore)
{
    const SubmissionStation station = QueuedStation();
    const auto line = [&](char mark, int id) { return mark + SubmissionFormBody(station, Frame(id), 0, "0.3") + "\n"; };
    std::filesystem::create_directories(dir.path("state"));
    std::ofstream(dir.path("state/queue")) << line('S', 1) << line('T', 2) << line('C', 3) << line('U', 4)
                                           << line('R', 5) << line('A', 6) << line('P', 7);
    FrameSubmitter::Counts counts = open()->finish();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{Frame(2), Frame(7)}));
    EXPECT_EQ(counts.unanswered, 1u);
    EXPECT_EQ(dir.read("state/unanswered"), line('P', 4));
    EXPECT_NE(toldText().find("1 frames went twice without an answer and are set aside in " + dir.path("state") +
                              "/unanswered, not posted a third time"),
              std::string::npos)
        << toldText();

    std::filesystem::rename(dir.path("state/unanswered"), dir.path("state/resend"));
    counts = open()->finish();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{Frame(2), Frame(7), Frame(4)}));
    EXPECT_EQ(counts.waiting, 0u);
    EXPECT_FALSE(std::filesystem::exists(dir.path("state/resend")));
}

// A stop, and the end of the input, end a request that hangs by their
// deadline; the frame stays in the queue for the next run, which tries it
// once more (the hung server may have kept it).
TEST_F(FrameSubmitterTest, AHungServerHoldsUpNeitherAStopNorTheEndOfTheInput)
{
    using Fate = SubmissionTestServer::AnswerFate;
    times.answer = 30s;
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "end of the input");
        const std::string state = stop ? "state-stop" : "state-end";
        const std::string frame = Frame(stop ? 201 : 202);
        forgetTold();
        server.setAnswerFate(Fate::Hung);
        {
            auto submitter = open(state);
            const std::size_t taken = server.takenCount();
            submitter->offer(frame, 1797157293000);
            ASSERT_TRUE(server.waitForTaken(taken + 1));
            const auto start = std::chrono::steady_clock::now();
            if (stop)
                submitter->stop(start + 300ms);
            const FrameSubmitter::Counts counts = submitter->finish();
            EXPECT_LT(std::chrono::steady_clock::now() - start, stop ? 2s : times.ending + 2s);
            EXPECT_EQ(counts.waiting, 1u);
            EXPECT_EQ(counts.sent, 0u);
        }
        EXPECT_NE(toldText().find("SatNOGS DB: 0 frames sent, 1 wait for the next run in " + dir.path(state)),
                  std::string::npos)
            << toldText();
        server.setAnswerFate(Fate::Given);
        EXPECT_EQ(open(state)->finish().sent, 1u);
        EXPECT_EQ(copiesTaken().at(frame), 2);
    }
}

// The journal hears of a server that is away once, not at every try; of a
// request without an answer for the time set as slow; and of the server
// being back.
TEST_F(FrameSubmitterTest, UnreachableSlowAndBackAreEachToldOnce)
{
    using Fate = SubmissionTestServer::AnswerFate;
    times.answer = 5s;
    const auto count = [this](const std::string& text) {
        const std::string all = toldText();
        int found = 0;
        for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
            ++found;
        return found;
    };
    server.setDown(true);
    auto submitter = open();
    submitter->offer(Frame(1), 1797157293000);
    ASSERT_TRUE(waitForTold("SatNOGS DB at " + server.url() + " unreachable, 1 frames waiting (")) << toldText();
    std::this_thread::sleep_for(3500ms);  // tries after 1 and 2 s
    server.setDown(false);
    ASSERT_TRUE(waitForTold("SatNOGS DB at " + server.url() + " back, 0 frames waiting")) << toldText();
    EXPECT_EQ(count(" unreachable, "), 1) << toldText();
    EXPECT_EQ(submitter->status().state, SinkStatus::State::Sending);

    server.setAnswerFate(Fate::Late, 3000ms, 1);
    submitter->offer(Frame(2), 1797157293000);
    ASSERT_TRUE(waitForTold("SatNOGS DB at " + server.url() + " slow: no answer in 1 s, 1 frames waiting"))
        << toldText();
    EXPECT_EQ(submitter->status().state, SinkStatus::State::Waiting);
    ASSERT_TRUE(server.waitForTaken(2));
    submitter->finish();
    EXPECT_EQ(count(" back, 0 frames waiting"), 2) << toldText();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{Frame(1), Frame(2)}));
}

}  // namespace
}  // namespace norvane
