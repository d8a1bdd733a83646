#pragma once

#include <chrono>

namespace norvane {

// How long to wait before the next attempt to reach a server that is gone:
// 1, 2, 4, 8, 16 s, then 30 s for every further attempt, so that a station
// that is back soon is found at once and one that stays away is not pestered.
class RetryDelay {
public:
    std::chrono::seconds next()
    {
        const std::chrono::seconds delay = delay_;
        delay_ = delay_ * 2 < kLongest ? delay_ * 2 : kLongest;
        return delay;
    }
    // After a connection that worked, the next loss starts again at 1 s.
    void reset() { delay_ = kFirst; }

private:
    static constexpr std::chrono::seconds kFirst{1};
    static constexpr std::chrono::seconds kLongest{30};
    std::chrono::seconds delay_ = kFirst;
};

}  // namespace norvane
