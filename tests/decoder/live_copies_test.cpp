// Each beacon once on a connection: copies told apart by the time they come,
// a record held for its copies a moment, and beacons forgotten after the
// copy window, so that a station's memory stays flat.
#include <gtest/gtest.h>

#include "decoder/field_table.h"
#include "decoder/live_copies.h"
#include "decoder/live_feed.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;
using Clock = LiveCopies::Clock;

struct Released {
    int beacon;
    std::vector<std::string> heardBy;
    bool operator==(const Released&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Released& r)
{
    out << r.beacon << " heard by";
    for (const std::string& name : r.heardBy)
        out << " " << name;
    return out;
}

class LiveCopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitFieldTable(state, window);
        state.CountEachBeaconOnce = true;
        state.Copies.setBatched(true);
    }

    // `station` hears `frames` at `at` seconds: the beacons kept, in order.
    std::vector<int> hear(const std::string& station, const Bytes& frames, Clock::duration at, bool hold = true)
    {
        state.SourceName = station;
        feed.receive(frames.data(), frames.size(), std::chrono::system_clock::now());
        copies.admit(state, start + at, hold);
        std::vector<int> kept = BeaconIds(state);
        state.RecordCount = 0;
        return kept;
    }

    std::vector<Released> release(Clock::duration at, bool all = false)
    {
        copies.releaseSettled(state, start + at, all);
        std::vector<Released> released;
        for (std::int32_t n = 1; n <= state.RecordCount; ++n)
            released.push_back({static_cast<int>(state.record(n).Values[1]), state.Copies.HeardBy(n)});
        state.RecordCount = 0;
        return released;
    }

    TelemetryState state;
    WindowOps window;
    LiveFeed feed{state, DecodeTargets(window), nullptr};
    LiveCopies copies{2s, 10min};
    const Clock::time_point start{};
};

TEST_F(LiveCopiesTest, CopiesWithinTheSettleTimeAreNamedAndLaterOnesLeftOut)
{
    EXPECT_EQ(hear("A", Kiss({Beacon(1), Beacon(2)}), 0s), std::vector<int>({1, 2}));
    EXPECT_EQ(hear("B", Kiss({Beacon(1), Beacon(2), Beacon(3)}), 800ms), std::vector<int>({3}));
    EXPECT_EQ(release(1900ms), std::vector<Released>{}) << "held until settled";
    EXPECT_EQ(release(2s), (std::vector<Released>{{1, {"A", "B"}}, {2, {"A", "B"}}}));

    EXPECT_EQ(hear("B", Kiss({Beacon(1)}), 5min), std::vector<int>{}) << "a repeat within 10 minutes";
    EXPECT_EQ(release(5min, true), (std::vector<Released>{{3, {"B"}}})) << "the repeat is not counted after release";
    EXPECT_EQ(hear("A", Kiss({Beacon(1)}), 10min), std::vector<int>({1})) << "heard anew after 10 minutes";
    EXPECT_EQ(hear("A", Kiss({Beacon(3)}), 10min + 700ms), std::vector<int>{}) << "3 was first heard at 0.8 s";
    EXPECT_EQ(release(10min + 2s), (std::vector<Released>{{1, {"A"}}}));
}

// Without a sink that names who heard, nothing is held at all.
TEST_F(LiveCopiesTest, NothingIsHeldWhenNoSinkWaitsForTheCopies)
{
    EXPECT_EQ(hear("A", Kiss({Beacon(1), Beacon(1)}), 0s, false), std::vector<int>({1}));
    EXPECT_EQ(copies.held(), 0u);
    EXPECT_EQ(release(1h, true), std::vector<Released>{});
}

// A station that runs for months: a beacon every second for an hour is
// remembered for ten minutes only.
TEST_F(LiveCopiesTest, BeaconsAreForgottenAfterTheCopyWindow)
{
    for (std::uint32_t second = 0; second < 3600; ++second) {
        ASSERT_EQ(hear("A", Kiss({Beacon(second)}), std::chrono::seconds(second)).size(), 1u);
        release(std::chrono::seconds(second));
        ASSERT_LE(copies.remembered(), 600u) << "second " << second;
        ASSERT_LE(copies.held(), 3u);
    }
    EXPECT_EQ(copies.remembered(), 600u);
}

}  // namespace
}  // namespace norvane::testing
