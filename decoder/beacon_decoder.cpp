#include "beacon_decoder.h"

#include <array>
#include <cstring>
#include <string>

#include "beacon_copies.h"

namespace norvane {
namespace {

enum class Kind { U8, U32, U16, I16, I8, Power };

struct Slot {
    int position;  // in FrameBytes
    Kind kind;
};

// The information field: one entry per record slot 0..23.
constexpr std::array<Slot, kBeaconFields> kBeaconLayout{{
    {17, Kind::U8},    {18, Kind::U32},   {22, Kind::U16},   {24, Kind::U8},    {25, Kind::U8},
    {26, Kind::U16},   {28, Kind::Power}, {30, Kind::Power}, {32, Kind::Power}, {34, Kind::Power},
    {36, Kind::I16},   {38, Kind::I16},   {40, Kind::I8},    {41, Kind::I8},    {42, Kind::U16},
    {44, Kind::U16},   {46, Kind::U16},   {48, Kind::U16},   {50, Kind::U16},   {52, Kind::U16},
    {54, Kind::U8},    {55, Kind::U8},    {56, Kind::U8},    {57, Kind::U8},
}};

std::uint8_t ByteAt(const TelemetryState& state, int p)
{
    return static_cast<std::uint8_t>(state.FrameBytes[static_cast<std::size_t>(p)]);
}

// Each address character is stored shifted left by one bit; a half goes to
// the even neighbour, as the original division rounds.
char CallsignChar(std::uint8_t b)
{
    unsigned q = b >> 1;
    if ((b & 1u) && (q & 1u))
        ++q;
    return static_cast<char>(q);
}

void PutCallsign(char* out, const TelemetryState& state, int firstPosition)
{
    for (int i = 0; i < 6; ++i)
        out[i] = CallsignChar(ByteAt(state, firstPosition + i));
}

double SlotValue(const TelemetryState& state, const Slot& slot)
{
    switch (slot.kind) {
    case Kind::U8: return ByteAt(state, slot.position);
    case Kind::U32: return GetUInt32LE(state, slot.position);
    case Kind::U16: return GetUInt16LE(state, slot.position);
    case Kind::I16: return GetInt16LE(state, slot.position);
    case Kind::I8: return GetInt8(state, slot.position);
    case Kind::Power: return static_cast<double>(GetUInt16LE(state, slot.position)) * 0.025 - 68.5;
    }
    return 0;
}

// The multi-byte readers never pass a range that BytesToNumber refuses, so
// its message can never show for them.
WindowOps& Silent()
{
    static WindowOps none;
    return none;
}

template <std::size_t Width>
double ReadLE(const TelemetryState& state, int p, bool isUnsigned)
{
    std::array<std::uint8_t, Width> bytes{};
    for (std::size_t i = 0; i < Width; ++i)
        bytes[i] = ByteAt(state, p + static_cast<int>(i));
    return BytesToNumber(bytes, 1, static_cast<std::int32_t>(Width), isUnsigned, Silent());
}

}  // namespace

std::uint32_t GetUInt32LE(const TelemetryState& state, int p)
{
    return static_cast<std::uint32_t>(ReadLE<4>(state, p, true));
}

std::int32_t GetUInt16LE(const TelemetryState& state, int p)
{
    return static_cast<std::int32_t>(ReadLE<2>(state, p, true));
}

std::int16_t GetInt16LE(const TelemetryState& state, int p)
{
    return static_cast<std::int16_t>(ReadLE<2>(state, p, false));
}

std::int16_t GetInt8(const TelemetryState& state, int p)
{
    const int v = ByteAt(state, p);
    return static_cast<std::int16_t>(v > 127 ? v - 256 : v);
}

double BytesToNumber(std::span<const std::uint8_t> bytes, std::int32_t first, std::int32_t last, bool isUnsigned,
                     WindowOps& window)
{
    const auto highest = static_cast<std::int64_t>(bytes.size());
    std::int64_t end = last < 1 ? highest : last;
    if (first > end || first < 0) {
        window.ShowInformation("Start record can not be greater then End record...!");
        return -1;
    }
    if (first < 1 || end > highest)
        return 0;

    auto at = [&](std::int64_t position) { return static_cast<double>(bytes[static_cast<std::size_t>(position - 1)]); };
    double value = at(first);
    double weight = 1;
    for (std::int64_t i = first + 1; i <= end; ++i) {
        weight *= 256;
        const double byte = at(i);
        if (i == end && byte > 127 && !isUnsigned)
            value += (byte - 256) * weight;
        else
            value += byte * weight;
    }
    return value;
}

void DecodeComBeacon(TelemetryState& state, WindowOps& window)
{
    static const std::string title = "COM Health / Diagnostics";
    window.SetPacketTitle(title);
    const std::uint32_t copyKey = state.CountEachBeaconOnce ? state.Copies.Prepare(state.FrameBytes.data()) : 0;

    ++state.RecordCount;
    if (state.Records.size() < static_cast<std::size_t>(state.RecordCount))
        state.Records.emplace_back();
    TelemetryRecord& record = state.Records[static_cast<std::size_t>(state.RecordCount - 1)];

    record.RxTime = std::string_view(state.StampText).substr(0, kRxTimeLength);

    // Source, " -> ", destination; trailing blanks of a callsign are kept.
    char linkPath[kLinkPathLength];
    PutCallsign(linkPath, state, 8);
    std::memcpy(linkPath + 6, " -> ", 4);
    PutCallsign(linkPath + 10, state, 1);
    record.LinkPath = std::string_view(linkPath, kLinkPathLength);

    for (int i = 0; i < kBeaconFields; ++i)
        record.Values[static_cast<std::size_t>(i)] = SlotValue(state, kBeaconLayout[static_cast<std::size_t>(i)]);

    // An entry may be reused from an earlier load: its text is always set.
    record.AuxText = state.ObserverText;
    if (state.CountEachBeaconOnce)
        KeepFirstCopyOnly(state, copyKey);
}

}  // namespace norvane
