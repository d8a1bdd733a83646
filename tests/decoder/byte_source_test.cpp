// Reading through a byte source: read failures and stops keep what came before
// them, and which kinds of file an open accepts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <thread>

#include "decoder/field_table.h"
#include "decoder/telemetry_state.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

// Hands out its pieces in order, then fails with `failure` (or ends, when none).
class ScriptedSource : public ByteSource {
public:
    ScriptedSource(std::deque<Bytes> pieces, std::error_code failure) : pieces_(std::move(pieces)), failure_(failure) {}

    std::size_t read(std::uint8_t* buffer, std::size_t size, std::error_code& error) override
    {
        if (pieces_.empty()) {
            error = failure_;
            return 0;
        }
        Bytes& piece = pieces_.front();
        const std::size_t count = std::min(size, piece.size());
        std::copy_n(piece.begin(), count, buffer);
        piece.erase(piece.begin(), piece.begin() + static_cast<std::ptrdiff_t>(count));
        if (piece.empty())
            pieces_.pop_front();
        error.clear();
        return count;
    }

private:
    std::deque<Bytes> pieces_;
    std::error_code failure_;
};

// Stops the read once `limit` bytes have been read.
class StoppingMonitor : public ReadMonitor {
public:
    explicit StoppingMonitor(std::uint64_t limit) : limit_(limit) {}
    bool KeepReading(std::uint64_t bytesRead, std::optional<std::uint64_t>) override { return bytesRead < limit_; }

private:
    std::uint64_t limit_;
};

class ByteSourceTest : public ::testing::Test {
protected:
    void SetUp() override { InitFieldTable(state, window); }

    std::vector<double> Timestamps() const
    {
        std::vector<double> out;
        for (std::int32_t n = 1; n <= state.RecordCount; ++n)
            out.push_back(state.record(n).Values[1]);
        return out;
    }

    TelemetryState state;
    RecordingWindow window;
};

TEST_F(ByteSourceTest, FailedOrStoppedReadKeepsTheFramesBeforeItAndDropsTheCutOne)
{
    // The first piece holds two whole beacons and the start of a third.
    const Bytes whole = Kiss({Beacon(1), Beacon(2)});
    const Bytes third = Kiss({Beacon(3)});
    const Bytes first = Concat({whole, Bytes(third.begin(), third.begin() + 30)});
    const Bytes rest(third.begin() + 30, third.end());
    const std::error_code io = std::make_error_code(std::errc::io_error);

    struct Case {
        const char* name;
        std::deque<Bytes> pieces;
        std::error_code failure;
        std::uint64_t stopAfter;
        ReadEnd end;
        std::vector<double> timestamps;
    };
    const Case cases[] = {
        {"all read", {first, rest}, {}, UINT64_MAX, ReadEnd::Complete, {1, 2, 3}},
        {"first read fails", {}, io, UINT64_MAX, ReadEnd::ReadFailed, {}},
        {"second read fails, inside a frame", {first}, io, UINT64_MAX, ReadEnd::ReadFailed, {1, 2}},
        {"third read fails, after a closing FEND", {first, rest}, io, UINT64_MAX, ReadEnd::ReadFailed, {1, 2, 3}},
        {"stopped inside a frame", {first, rest}, {}, first.size(), ReadEnd::Stopped, {1, 2}},
    };
    for (const Case& c : cases) {
        state.RecordCount = 0;
        ScriptedSource source(c.pieces, c.failure);
        StoppingMonitor monitor(c.stopAfter);
        const ReadResult result = ReadKiss(state, source, window, &monitor);
        EXPECT_EQ(result.end, c.end) << c.name;
        EXPECT_EQ(result.error, c.end == ReadEnd::ReadFailed ? io : std::error_code()) << c.name;
        EXPECT_EQ(Timestamps(), c.timestamps) << c.name;
    }
}

TEST_F(ByteSourceTest, ReadErrorInAFileStillTakesTheWindowStepsAndSaysWhy)
{
    // /proc/self/mem looks like a regular file, but reading it at offset 0 fails.
    window.calls.clear();
    const ReadResult result = ReadKissFile(state, "/proc/self/mem", window, FileKinds::RegularOnly);
    EXPECT_EQ(result.end, ReadEnd::ReadFailed);
    EXPECT_EQ(result.error, std::make_error_code(std::errc::io_error));
    EXPECT_EQ(window.calls, (std::vector<std::string>{"busy", "normal", "select 3", "refresh"}));
}

TEST_F(ByteSourceTest, OnlyRegularFilesOpenWhenOnlyTheyAreAccepted)
{
    ScratchDir dir;
    const std::string fifo = dir.path("pass.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string log = dir.write("pass.kss", Kiss({Beacon(7)}));

    // Neither call may block: a FIFO without a writer and an endless device are refused.
    for (const std::string& path : {fifo, std::string("/dev/zero")}) {
        window.calls.clear();
        const ReadResult result = ReadKissFile(state, path, window, FileKinds::RegularOnly);
        EXPECT_EQ(result.end, ReadEnd::NotOpened) << path;
        EXPECT_EQ(window.calls, (std::vector<std::string>{"busy", "normal"})) << path;
    }
    EXPECT_TRUE(ReadKissFile(state, log, window, FileKinds::RegularOnly));
    EXPECT_EQ(Timestamps(), std::vector<double>{7});

    // Any kind: a pipe is read to its writer's end.
    std::thread writer([&] {
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        const Bytes bytes = Kiss({Beacon(8), Beacon(9)});
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    });
    EXPECT_TRUE(ReadKissFile(state, fifo, window, FileKinds::Any));
    writer.join();
    EXPECT_EQ(Timestamps(), (std::vector<double>{7, 8, 9}));
}

}  // namespace
}  // namespace norvane::testing
