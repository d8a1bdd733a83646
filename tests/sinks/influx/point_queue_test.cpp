// The queue of points on disk: whole appends, the point reached kept across
// opens, damage found rather than posted, one leader among the programs
// that share a folder, and the folder's name.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "sinks/influx/influx_queue_folder.h"
#include "sinks/influx/point_queue.h"
#include "tests/decoder/log_fixtures.h"

namespace norvane::testing {
namespace {

std::string Points(int from, int to)
{
    std::string lines;
    for (int n = from; n <= to; ++n)
        lines += "norvane_com,heard_by=test rssi=" + std::to_string(n) + " " + std::to_string(n) + "\n";
    return lines;
}

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void AppendRaw(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::app) << bytes;
}

class PointQueueTest : public ::testing::Test {
protected:
    std::string folder() const { return dir.path("state/influx/q"); }
    std::unique_ptr<PointQueue> open()
    {
        auto queue = std::make_unique<PointQueue>();
        std::error_code error;
        EXPECT_TRUE(queue->open(folder(), error)) << error.message();
        return queue;
    }
    ScratchDir dir;
};

// Drained oldest first in batches, the point reached kept by a queue opened
// again (a run after a crash goes on where the last batch ended), and the
// file emptied once all is delivered.
TEST_F(PointQueueTest, DrainsOldestFirstAndKeepsThePointReachedAcrossOpens)
{
    {
        auto queue = open();
        std::error_code error;
        ASSERT_TRUE(queue->append(Points(1, 7), error));
        ASSERT_TRUE(queue->tryLead());
        EXPECT_EQ(queue->waiting(), 7u);
        const PointQueue::Batch first = queue->next(3);
        EXPECT_EQ(first.lines, Points(1, 3));
        ASSERT_TRUE(queue->passed(first));
        EXPECT_EQ(queue->waiting(), 4u);
        EXPECT_EQ(queue->next(3).lines, Points(4, 6)) << "not passed: the same batch again after a crash";
    }
    auto queue = open();
    EXPECT_EQ(queue->waiting(), 4u);
    ASSERT_TRUE(queue->tryLead());
    std::error_code error;
    ASSERT_TRUE(queue->append(Points(8, 8), error));
    const PointQueue::Batch rest = queue->next(100);
    EXPECT_EQ(rest.lines, Points(4, 8));
    ASSERT_TRUE(queue->passed(rest));
    queue->emptyWhenDone();
    EXPECT_EQ(FileText(folder() + "/points"), "");
    EXPECT_EQ(queue->waiting(), 0u);
    ASSERT_TRUE(queue->append(Points(9, 9), error));
    EXPECT_EQ(queue->next(100).lines, Points(9, 9)) << "after the emptying, from the top";

    struct stat info {};
    ASSERT_EQ(::stat(folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    for (const char* file : {"/points", "/reached", "/lock"}) {
        ASSERT_EQ(::stat((folder() + file).c_str(), &info), 0) << file;
        EXPECT_EQ(info.st_mode & 0777, 0600u) << file;
    }
}

// What a crash, a full disk or a stray write leaves: a cut last line is cut
// off at the next open and never posted; lines that no writer of ours makes
// come apart to be set aside; a damaged mark of the point reached sends
// again rather than pass a point over.
TEST_F(PointQueueTest, DamageIsCutOffOrSetApartNeverPosted)
{
    open();
    const std::string points = folder() + "/points";
    AppendRaw(points, Points(1, 2) + "\n" + "norvane_com rssi=\x01 3\n" + Points(4, 4) + "norvane_com,heard_by=te");
    {
        auto queue = open();
        EXPECT_EQ(FileText(points), Points(1, 2) + "\n" + "norvane_com rssi=\x01 3\n" + Points(4, 4)) << "cut tail";
        ASSERT_TRUE(queue->tryLead());
        EXPECT_EQ(queue->waiting(), 5u);
        const PointQueue::Batch batch = queue->next(100);
        EXPECT_EQ(batch.lines, Points(1, 2) + Points(4, 4));
        EXPECT_EQ(batch.points, 3u);
        EXPECT_EQ(batch.damagedLines, 2u);
        queue->setAside(batch.damaged, "damaged");
        EXPECT_NE(FileText(folder() + "/refused").find("# "), std::string::npos);
        ASSERT_TRUE(queue->passed(batch));
    }
    std::ofstream(folder() + "/reached", std::ios::binary) << "0000000000000000000x\n";
    auto queue = open();
    ASSERT_TRUE(queue->tryLead());
    EXPECT_EQ(queue->next(100).lines, Points(1, 2) + Points(4, 4)) << "a damaged mark: from the top";
    queue.reset();
    // Inside the damaged line (the first two points take 70 bytes, the empty line one).
    std::ofstream(folder() + "/reached", std::ios::binary) << "00000000000000000090\n";
    auto again = open();
    ASSERT_TRUE(again->tryLead());
    const PointQueue::Batch batch = again->next(100);
    EXPECT_EQ(batch.lines, Points(4, 4)) << "from the start of the line the mark falls in";
    EXPECT_EQ(batch.damagedLines, 1u);
}

// A program killed in the middle of an append leaves a cut line; another
// program's append does not run on from it.
TEST_F(PointQueueTest, AnAppendAfterACutLineStartsALineOfItsOwn)
{
    auto queue = open();
    std::error_code error;
    ASSERT_TRUE(queue->append(Points(1, 1), error));
    AppendRaw(folder() + "/points", "norvane_com,heard_by=te");
    ASSERT_TRUE(queue->append(Points(2, 2), error));
    EXPECT_EQ(FileText(folder() + "/points"), Points(1, 2));
}

// Any number of queues on one folder append; only one leads, and the others
// see its progress in their count of what waits.
TEST_F(PointQueueTest, OneLeadsAndAllAppend)
{
    auto first = open();
    auto second = open();
    std::error_code error;
    ASSERT_TRUE(first->append(Points(1, 3), error));
    ASSERT_TRUE(second->append(Points(4, 5), error));
    ASSERT_TRUE(first->tryLead());
    EXPECT_FALSE(second->tryLead());
    EXPECT_EQ(second->next(100).points, 0u) << "only the leader reads";
    const PointQueue::Batch batch = first->next(100);
    EXPECT_EQ(batch.lines, Points(1, 5));
    EXPECT_EQ(second->waiting(), 5u);
    ASSERT_TRUE(first->passed(batch));
    EXPECT_EQ(second->waiting(), 0u);
    first.reset();
    EXPECT_TRUE(second->tryLead()) << "the lead goes with its program";
}

TEST_F(PointQueueTest, AQueueThatIsNoRegularFileIsRefusedAtOnce)
{
    std::filesystem::create_directories(folder());
    ASSERT_EQ(::mkfifo((folder() + "/points").c_str(), 0600), 0);
    PointQueue queue;
    std::error_code error;
    EXPECT_FALSE(queue.open(folder(), error));
    EXPECT_EQ(error.message(), "it is not a regular file");

    const std::string linked = dir.path("linked");
    std::filesystem::create_directories(linked);
    std::filesystem::create_symlink("/dev/zero", linked + "/points");
    PointQueue device;
    EXPECT_FALSE(device.open(linked, error));
    EXPECT_EQ(error.message(), "it is not a regular file");
}

TEST(InfluxQueueFolder, OneFolderPerServerAndDatabaseAsASafeName)
{
    const std::string a = InfluxQueueFolder("/state", "http://127.0.0.1:8086", "norvane");
    EXPECT_EQ(a.rfind("/state/influx/127.0.0.1_8086_norvane-", 0), 0u) << a;
    EXPECT_EQ(a, InfluxQueueFolder("/state", "http://127.0.0.1:8086/", "norvane")) << "a trailing slash is the same";
    EXPECT_NE(a, InfluxQueueFolder("/state", "http://127.0.0.1:8086", "other"));
    EXPECT_NE(InfluxQueueFolder("/state", "http://h", "a b"), InfluxQueueFolder("/state", "http://h", "a_b"));
    const std::string odd = InfluxQueueFolder("/state", "https://h/x/../y?q", "../../etc");
    EXPECT_EQ(odd.substr(std::string("/state/influx/").size()).find('/'), std::string::npos)
        << odd << ": one folder, no way out of it";
}

}  // namespace
}  // namespace norvane::testing
