#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>
#include <unordered_map>

namespace norvane {

// How many earlier points of an input had the same time and tags, so that
// points received in the same second get times of their own (a point with the
// time and tags of an earlier one would replace it) and the same input always
// gives the same times. Memory stays flat: only the most recent kRemembered
// pairs of time and tags are kept. Inputs run forward in time, so a pair that
// comes back after that many others is all but unheard of; it would then
// start at 0 again.
class SameTimeCounter {
public:
    static constexpr std::size_t kRemembered = 1u << 17;

    // A hash of the tags, made once for a run of records that share them.
    static std::uint64_t TagsKey(std::string_view tags);
    // The count for this time and these tags, then one more for the next.
    std::uint32_t next(std::int64_t time, std::uint64_t tagsKey);
    void clear();

private:
    // A hash of time and tags stands for the pair: two pairs that meet in
    // it share one count, which keeps each point apart all the same.
    std::unordered_map<std::uint64_t, std::uint32_t> counts_;
    std::deque<std::uint64_t> order_;  // oldest first, to forget it first
    std::uint64_t lastKey_ = 0;
    std::uint32_t* lastCount_ = nullptr;
};

}  // namespace norvane
