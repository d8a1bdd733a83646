// Frames put oldest first in steps that a stop can come between: the order
// ProcessOldestFirst would give, whatever the input's order and size.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "decoder/timed_frame_order.h"

namespace norvane::testing {
namespace {

// Frames whose times come from `times`, each told apart by where its view
// points into `ids`.
struct Frames {
    // Only the buffer matters: each frame's view points at one character of it, so it must stay in
    // place while the frames exist.
    std::string ids;
    std::vector<TimedFrame> frames;

    // Frame i gets times[i] and the view at offset i of ids, so frames with equal times can still
    // be told apart.
    explicit Frames(const std::vector<std::int64_t>& times) : ids(times.size(), 'x')
    {
        for (std::size_t i = 0; i < times.size(); ++i)
            frames.push_back({times[i], std::string_view(ids).substr(i, 1), {}});
    }
    // Turns sorted frames back into input indexes by each view's offset from ids.data(); a view
    // starting at ids.data() + 4 came from times[4].
    std::vector<std::size_t> order(const std::vector<TimedFrame>& sorted) const
    {
        std::vector<std::size_t> out;
        for (const TimedFrame& f : sorted)
            out.push_back(static_cast<std::size_t>(f.hex.data() - ids.data()));
        return out;
    }
};

TEST(SortOldestFirst, GivesTheStableOrderOfAnyInput)
{
    // A fixed seed makes the random cases the same on every run.
    std::mt19937 random(7);
    const auto times = [&](std::size_t count, auto&& timeOf) {
        std::vector<std::int64_t> out;
        for (std::size_t i = 0; i < count; ++i)
            out.push_back(timeOf(i));
        return out;
    };
    const std::size_t block = std::size_t{1} << 16;  // the sort's steps, as far as a test can tell
    // The pages case reverses each run of 25: i = 0 gives 24, i = 24 gives 0, i = 25 gives 49, so
    // every page is newest first while pages rise.
    const struct {
        const char* name;
        std::vector<std::int64_t> times;
    } cases[] = {
        {"nothing", {}},
        {"one", {5}},
        {"oldest first, with equal times", times(1000, [](std::size_t i) { return std::int64_t(i / 3); })},
        {"newest first, with equal times", times(1000, [](std::size_t i) { return -std::int64_t(i / 3); })},
        {"pages newest first, one after another",
         times(5000, [](std::size_t i) { return std::int64_t(i / 25 * 25 + 24 - i % 25); })},
        {"a few times in no order, over several blocks and a part of one",
         times(3 * block + 123, [&](std::size_t) { return std::int64_t(random() % 50); })},
        {"many times in no order, over blocks merged more than once",
         times(5 * block + 7, [&](std::size_t) { return std::int64_t(random() % 100000); })},
    };
    for (const auto& c : cases) {
        Frames input(c.times);
        std::vector<TimedFrame> want = input.frames;
        // std::stable_sort keeps equal times in input order, so the comparison checks the order of
        // ties and not only that times rise.
        std::stable_sort(want.begin(), want.end(),
                         [](const TimedFrame& a, const TimedFrame& b) { return a.seconds < b.seconds; });
        std::vector<TimedFrame> got = input.frames;
        int asked = 0;
        // Every ask must report done as 0 and the full count; returning true lets the sort go on.
        ASSERT_TRUE(SortOldestFirst(got, [&](std::size_t done, std::size_t total) {
            EXPECT_EQ(done, 0u);
            EXPECT_EQ(total, c.times.size());
            ++asked;
            return true;
        })) << c.name;
        EXPECT_EQ(input.order(got), input.order(want)) << c.name;
        // More than one block must produce more asks than whole blocks; e.g. 3 * 65536 + 123
        // frames need at least 4 asks.
        if (c.times.size() > block) {
            EXPECT_GT(asked, static_cast<int>(c.times.size() / block)) << c.name << ": asked between the steps";
        }
    }
}

TEST(SortOldestFirst, StopsWhenToldTo)
{
    std::mt19937 random(3);
    std::vector<std::int64_t> times(200000);
    for (std::int64_t& t : times)
        t = random() % 1000;
    for (int stopAt : {1, 4, 6}) {
        Frames input(times);
        int asked = 0;
        // The ask numbered stopAt is the first to return false; the sort must then report false
        // and ask nothing more.
        EXPECT_FALSE(SortOldestFirst(input.frames, [&](std::size_t, std::size_t) { return ++asked < stopAt; }))
            << "stop at ask " << stopAt;
        EXPECT_EQ(asked, stopAt) << "nothing is asked after the stop";
    }
}

}  // namespace
}  // namespace norvane::testing
