#include "same_time_counter.h"

#include <functional>

namespace norvane {

std::uint64_t SameTimeCounter::TagsKey(std::string_view tags) { return std::hash<std::string_view>{}(tags); }

std::uint32_t SameTimeCounter::next(std::int64_t time, std::uint64_t tagsKey)
{
    // splitmix64's finaliser spreads the time over all bits before the tags join in.
    auto z = static_cast<std::uint64_t>(time) + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    const std::uint64_t key = (z ^ (z >> 31)) ^ tagsKey;
    // Records of one receive second come in runs: the run's count is at hand.
    if (lastCount_ && key == lastKey_)
        return (*lastCount_)++;
    const auto [entry, added] = counts_.try_emplace(key, 0);
    if (added) {
        order_.push_back(key);
        if (order_.size() > kRemembered) {
            counts_.erase(order_.front());
            order_.pop_front();
        }
    }
    lastKey_ = key;
    lastCount_ = &entry->second;
    return (*lastCount_)++;
}

void SameTimeCounter::clear()
{
    counts_.clear();
    order_.clear();
    lastCount_ = nullptr;
}

}  // namespace norvane
