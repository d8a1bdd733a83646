#include "live_feed.h"

#include "utc_time.h"

namespace norvane {

std::string StampTextUtc(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    return UtcStampText(floor<milliseconds>(now.time_since_epoch()).count(), false);
}

bool LiveFeed::receive(const std::uint8_t* data, std::size_t size, std::chrono::system_clock::time_point now)
{
    if (failed_)
        return false;
    const auto second = std::chrono::floor<std::chrono::seconds>(now);
    splitter_.feed(data, size, [&](const std::uint8_t* kept, std::size_t keptSize, std::size_t length) {
        if (failed_)
            return;
        if (!stamped_ || second != lastStamp_) {
            const std::string text = StampTextUtc(now);
            std::string stamp(1, '\0');
            stamp += text;
            const auto* bytes = reinterpret_cast<const std::uint8_t*>(stamp.data());
            if (!take(bytes, stamp.size(), stamp.size()))
                return;
            stamped_ = true;
            lastStamp_ = second;
        }
        const std::int32_t before = state_.RecordCount;
        if (!take(kept, keptSize, length))
            return;
        ++frames_;
        if (state_.RecordCount != before)
            ++beacons_;
    });
    return !failed_;
}

bool LiveFeed::take(const std::uint8_t* frame, std::size_t keptSize, std::size_t length)
{
    // A frame longer than the splitter keeps is recorded as kept; it is
    // never a beacon either way.
    if (recorder_ && !recorder_->record(frame, keptSize)) {
        failed_ = true;
        return false;
    }
    ProcessFrame(state_, frame, keptSize, length, window_);
    return true;
}

}  // namespace norvane
