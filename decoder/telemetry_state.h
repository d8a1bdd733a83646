#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "beacon_copies.h"
#include "record_store.h"
#include "short_text.h"

namespace norvane {

// Slots of TelemetryRecord::Values. The beacon fills fields 0..23; the rest
// are spare room that always reads 0.
inline constexpr int kValueSlots = 44;
inline constexpr int kBeaconFields = 24;

// FrameBytes(1..512) holds bytes 2..513 of the last frame.
inline constexpr int kFrameBytesStored = 512;

// Values(0..43) of a record. Only the beacon's fields are stored; the spare
// slots read 0 and cannot be written, which keeps a record small enough for
// a million of them.
class FieldValues {
public:
    double operator[](std::size_t slot) const { return slot < kBeaconFields ? values_[slot] : 0.0; }
    // Slots 0..23 only: a spare slot has no room and throws std::out_of_range.
    double& operator[](std::size_t slot) { return values_.at(slot); }

    const double* data() const { return values_.data(); }
    static constexpr std::size_t size() { return kBeaconFields; }
    const double* begin() const { return values_.data(); }
    const double* end() const { return values_.data() + kBeaconFields; }

private:
    std::array<double, kBeaconFields> values_{};
};

// A link path is two six-character callsigns joined by " -> ".
inline constexpr std::size_t kLinkPathLength = 16;
inline constexpr std::size_t kRxTimeLength = 19;

// Texts are byte strings: one byte per character, read as Latin-1.
struct TelemetryRecord {
    FieldValues Values;
    ShortText<kLinkPathLength> LinkPath;
    std::string AuxText;
    ShortText<kRxTimeLength> RxTime;
    // The milliseconds that the stamp text gave after RxTime's seconds
    // (".mmm", as a binary stamp's text has them); -1 for none.
    std::int16_t RxMilliseconds = -1;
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
    RecordStore<TelemetryRecord> Records;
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

    // Who heard the frames being read: the station that the input itself
    // names (the observer of a network answer), else empty; and the name,
    // without its folder, of the file they come from.
    std::string ObserverText;
    std::string SourceName;

    // Count Each Beacon Once: a beacon equal to an earlier one of the load is
    // not stored again; the earlier record notes who heard the copy.
    bool CountEachBeaconOnce = false;
    BeaconCopies Copies;

    // Record n, 1-based; n must lie in 1..RecordCount.
    const TelemetryRecord& record(std::int32_t n) const { return Records[static_cast<std::size_t>(n - 1)]; }
};

}  // namespace norvane
