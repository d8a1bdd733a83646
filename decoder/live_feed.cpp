/*
 * Takes live bytes through the KISS splitter into the store, recording each frame before
 * ProcessFrame sees it. `receive` sets the receive time and feeds the splitter; `frameEnded`
 * handles frames the splitter holds whole, while `beyondKept` streams an overlong frame into the
 * recording, with `long_` marking it until `frameEnded` closes it. `stampIfDue` adds a stamp frame
 * before the first frame of each new second. Once any write fails, `failed_` stays set and nothing
 * more is taken.
 */
#include "live_feed.h"

#include "utc_time.h"

namespace norvane {

std::string StampTextUtc(std::chrono::system_clock::time_point now)
{
    using namespace std::chrono;
    return UtcStampText(floor<milliseconds>(now.time_since_epoch()).count(), false);
}

LiveFeed::LiveFeed(TelemetryState& state, DecodeTargets targets, FrameRecorder* recorder)
    : state_(state), targets_(targets), recorder_(recorder)
{
    splitter_.setBeyondKept([this](const std::uint8_t* bytes, std::size_t size) { beyondKept(bytes, size); });
}

bool LiveFeed::receive(const std::uint8_t* data, std::size_t size, std::chrono::system_clock::time_point now)
{
    if (failed_)
        return false;
    // The callbacks run within feed() and read this time for their stamps.
    now_ = now;
    splitter_.feed(data, size, [this](const std::uint8_t* kept, std::size_t keptSize, std::size_t length) {
        frameEnded(kept, keptSize, length);
    });
    return !failed_;
}

void LiveFeed::connectionLost()
{
    // Only a long frame has bytes in the recording that must be closed; any shorter partial frame
    // is dropped by reset().
    if (long_ && !failed_) {
        splitter_.finish([this](const std::uint8_t* kept, std::size_t keptSize, std::size_t length) {
            frameEnded(kept, keptSize, length);
        });
    }
    long_ = false;
    splitter_.reset();
}

template <typename Write>
bool LiveFeed::recorded(Write&& write)
{
    // Without a recorder, write is never called and only an earlier failure counts.
    if (failed_ || (recorder_ && !write(*recorder_)))
        failed_ = true;
    return !failed_;
}

bool LiveFeed::stampIfDue()
{
    const auto second = std::chrono::floor<std::chrono::seconds>(now_);
    // Frames at 12:00:00.3 and 12:00:00.9 share one stamp; a frame at 12:00:01.1 gets a new one.
    if (stamped_ && second == lastStamp_)
        return true;
    const std::string stamp = '\0' + StampTextUtc(now_);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(stamp.data());
    if (!recorded([&](FrameRecorder& r) { return r.record(bytes, stamp.size()); }))
        return false;
    // The stamp goes straight to ProcessFrame, not through process(), so it is not counted as a
    // frame.
    ProcessFrame(state_, bytes, stamp.size(), stamp.size(), targets_);
    stamped_ = true;
    lastStamp_ = second;
    return true;
}

void LiveFeed::beyondKept(const std::uint8_t* bytes, std::size_t size)
{
    // The splitter keeps no more of this frame: what it kept and what follows
    // go to the recording now, so that memory stays bounded however long the
    // frame is and no byte of it is lost.
    if (!long_) {
        long_ = true;
        const std::vector<std::uint8_t>& kept = splitter_.kept();
        // The stamp and the bytes the splitter kept go first, so this chunk extends the frame in
        // order; on failure failed_ is set and the chunk is dropped.
        if (!stampIfDue() || !recorded([&](FrameRecorder& r) { return r.openFrame(kept.data(), kept.size()); }))
            return;
    }
    recorded([&](FrameRecorder& r) { return r.extendFrame(bytes, size); });
}

void LiveFeed::frameEnded(const std::uint8_t* kept, std::size_t keptSize, std::size_t length)
{
    if (long_) {
        // Its stamp and its bytes are in the recording already.
        long_ = false;
        if (recorded([](FrameRecorder& r) { return r.closeFrame(); }))
            process(kept, keptSize, length);
        return;
    }
    if (stampIfDue() && recorded([&](FrameRecorder& r) { return r.record(kept, keptSize); }))
        process(kept, keptSize, length);
}

void LiveFeed::process(const std::uint8_t* kept, std::size_t keptSize, std::size_t length)
{
    const std::int32_t before = state_.RecordCount;
    ProcessFrame(state_, kept, keptSize, length, targets_);
    ++frames_;
    // A frame counts as a beacon only when processing added a record.
    if (state_.RecordCount != before)
        ++beacons_;
}

}  // namespace norvane
