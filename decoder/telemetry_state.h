#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>

namespace norvane {

// Slots of TelemetryRecord::Values. The beacon fills fields 0..23; the rest
// are spare room that always reads 0.
inline constexpr int kValueSlots = 44;
inline constexpr int kBeaconFields = 24;

// FrameBytes(1..512) holds bytes 2..513 of the last frame.
inline constexpr int kFrameBytesStored = 512;

// Texts are byte strings: one byte per character, read as Latin-1.
struct TelemetryRecord {
    std::array<double, kValueSlots> Values{};
    std::string LinkPath;
    std::string AuxText;
    std::string RxTime;
};

struct FieldInfo {
    std::string caption;
    std::string unit;
};

// The state that the whole program shares: one instance, owned by the
// application and handed to every part by reference.
struct TelemetryState {
    // Records[n - 1] is record n. Entries past RecordCount are left over from
    // an earlier load and are not part of the store's content.
    std::deque<TelemetryRecord> Records;
    std::int32_t RecordCount = 0;

    // FrameBytes[i] for i = 1..512 (index 0 unused, so positions read as
    // they are numbered).
    std::array<double, kFrameBytesStored + 1> FrameBytes{};
    std::int16_t FrameLength = 0;
    std::string FrameHex;
    std::string StampText;

    std::array<FieldInfo, kValueSlots> FieldTable{};
    std::int32_t SelectedField = 0;

    std::string InputPath;
    std::string ImagePath;

    // Record n, 1-based; n must lie in 1..RecordCount.
    const TelemetryRecord& record(std::int32_t n) const { return Records[static_cast<std::size_t>(n - 1)]; }
};

}  // namespace norvane
