// The submitter against the test's own frame-sharing server: order, retries,
// refusals, copies and the queue on disk, shared by two submitters.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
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
        std::string pattern = (std::filesystem::temp_directory_path() / "norvane-sids-XXXXXX").string();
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

class FrameSubmitterTest : public ::testing::Test {
protected:
    std::unique_ptr<FrameSubmitter> open()
    {
        SubmissionStation station;
        station.callsign = "DL0ABC";
        station.latitude = 49.73145;
        station.longitude = 8.95564;
        station.noradId = 42017;
        station.url = server.url();
        std::string problem;
        auto submitter = FrameSubmitter::Open(
            station, dir.path("state"),
            [this](const std::string& text) {
                std::lock_guard lock(toldMutex);
                told += text + "\n";
            },
            problem);
        EXPECT_TRUE(submitter) << problem;
        return submitter;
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

    TempDir dir;
    SubmissionTestServer server;
    std::mutex toldMutex;
    std::string told;
};

TEST_F(FrameSubmitterTest, EveryFrameGoesOnceInOrderAndTheQueueEmpties)
{
    auto submitter = open();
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
}

// A server that cannot be reached and one that answers 503 are tried again
// until they take the frames: each once, oldest first.
TEST_F(FrameSubmitterTest, FramesWaitForAServerThatIsAwayOrBusy)
{
    for (const bool down : {true, false}) {
        SCOPED_TRACE(down ? "down" : "busy");
        const std::size_t before = server.takenCount();
        down ? server.setDown(true) : server.setBusy(true);
        auto submitter = open();
        std::vector<std::string> frames;
        for (int id = 1; id <= 3; ++id) {
            frames.push_back(Frame(id + (down ? 0 : 100)));
            submitter->offer(frames.back(), 1797157293000);
        }
        EXPECT_TRUE(waitForTold("SatNOGS DB at " + server.url() + " unreachable, 3 frames waiting")) << toldText();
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
// is answered 400 and set aside, and does not swallow the next frame.
TEST_F(FrameSubmitterTest, AQueueLeftByAnEarlierRunGoesFirst)
{
    SubmissionStation station;
    station.callsign = "DL0ABC";
    station.latitude = 1.0;
    station.longitude = 1.0;
    station.noradId = 42017;
    {
        SubmissionQueue earlier;
        std::error_code error;
        ASSERT_TRUE(earlier.open(dir.path("state"), error)) << error.message();
        ASSERT_TRUE(earlier.append(SubmissionFormBody(station, Frame(1), 0, "0.1"), error));
        ASSERT_TRUE(earlier.append(SubmissionFormBody(station, Frame(2), 0, "0.1"), error));
        std::ofstream(dir.path("state/queue"), std::ios::app) << "PnoradID=42017&source=DL0ABC&timest";
    }
    auto submitter = open();
    submitter->offer(Frame(3), 1797157293000);
    const FrameSubmitter::Counts counts = submitter->finish();
    EXPECT_EQ(takenFrames(), (std::vector<std::string>{Frame(1), Frame(2), Frame(3)}));
    EXPECT_EQ(server.taken().front().at("version"), "0.1") << "sent as it was queued";
    EXPECT_EQ(counts.refused, 1u);
    EXPECT_EQ(counts.waiting, 0u);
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

}  // namespace
}  // namespace norvane
