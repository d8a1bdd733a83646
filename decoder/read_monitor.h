#pragma once

#include <cstdint>
#include <optional>

namespace norvane {

// Watches a read as it goes: the window shows progress and stops a load from
// here. By default a read runs to its end unwatched.
class ReadMonitor {
public:
    virtual ~ReadMonitor() = default;

    // Called after every piece read; `expected` is the source's size when it is
    // known. Returning false stops the read at once.
    virtual bool KeepReading(std::uint64_t /*bytesRead*/, std::optional<std::uint64_t> /*expected*/) { return true; }
};

}  // namespace norvane
