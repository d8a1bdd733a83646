#pragma once

#include <chrono>
#include <functional>

#include "decoder/byte_source.h"

namespace norvane {

// Reads a socket, a pipe or a terminal that may stay silent for a long time,
// and gives up as soon as a stop is asked for (StopSignal): the read then
// ends with std::errc::operation_canceled.
class WatchedFdSource : public ByteSource {
public:
    WatchedFdSource(int fd, bool owned) : fd_(fd), owned_(owned) {}
    ~WatchedFdSource() override;
    WatchedFdSource(const WatchedFdSource&) = delete;
    WatchedFdSource& operator=(const WatchedFdSource&) = delete;

    std::size_t read(std::uint8_t* buffer, std::size_t size, std::error_code& error) override;

    // While a read waits, `call` runs every `every` that nothing arrives:
    // what waits for more input (records held for their copies) can go on.
    void setQuietCall(std::chrono::milliseconds every, std::function<void()> call)
    {
        quietEvery_ = every;
        quietCall_ = std::move(call);
    }

private:
    int fd_;
    bool owned_;
    std::chrono::milliseconds quietEvery_{0};
    std::function<void()> quietCall_;
};

}  // namespace norvane
