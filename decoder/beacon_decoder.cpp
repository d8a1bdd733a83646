#include "beacon_decoder.h"

#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "beacon_copies.h"
#include "receive_time.h"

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

auto StateBytes(const TelemetryState& state)
{
    return [&state](int p) { return ByteAt(state, p); };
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

// The little-endian number of Width bytes from position p. It is the number
// BytesToNumber assembles from the same bytes (a test holds them together),
// without its range checks and double arithmetic, which the fixed widths
// never need and which a million beacons feel.
template <std::size_t Width, typename Byte>
std::uint32_t ReadLE(Byte byteAt, int p)
{
    std::uint32_t value = 0;
    for (std::size_t i = Width; i-- > 0;)
        value = (value << 8) | byteAt(p + static_cast<int>(i));
    return value;
}

// A slot's value from the information field; `p` is its FrameBytes position.
template <Kind kind>
double SlotValue(const InformationField& field, int p)
{
    const auto at = [&](int position) {
        return field[static_cast<std::size_t>(position - kInformationFirst)];
    };
    if constexpr (kind == Kind::U8)
        return at(p);
    else if constexpr (kind == Kind::U32)
        return ReadLE<4>(at, p);
    else if constexpr (kind == Kind::U16)
        return ReadLE<2>(at, p);
    else if constexpr (kind == Kind::I16)
        return static_cast<std::int16_t>(ReadLE<2>(at, p));
    else if constexpr (kind == Kind::I8)
        return static_cast<std::int8_t>(at(p));
    else
        return static_cast<double>(ReadLE<2>(at, p)) * 0.025 - 68.5;
}

}  // namespace

std::uint32_t GetUInt32LE(const TelemetryState& state, int p) { return ReadLE<4>(StateBytes(state), p); }

std::int32_t GetUInt16LE(const TelemetryState& state, int p)
{
    return static_cast<std::int32_t>(ReadLE<2>(StateBytes(state), p));
}

std::int16_t GetInt16LE(const TelemetryState& state, int p)
{
    return static_cast<std::int16_t>(ReadLE<2>(StateBytes(state), p));
}

std::int16_t GetInt8(const TelemetryState& state, int p) { return static_cast<std::int8_t>(ByteAt(state, p)); }

InformationField InformationFieldOf(const TelemetryState& state)
{
    InformationField field;
    for (std::size_t i = 0; i < kInformationBytes; ++i)
        field[i] = ByteAt(state, kInformationFirst + static_cast<int>(i));
    return field;
}

void DecodeInformationField(const InformationField& field, FieldValues& values)
{
    // Unrolled at compile time: each slot becomes its own read, with no
    // switch on its kind.
    [&]<std::size_t... Slot>(std::index_sequence<Slot...>) {
        ((values[Slot] = SlotValue<kBeaconLayout[Slot].kind>(field, kBeaconLayout[Slot].position)), ...);
    }(std::make_index_sequence<kBeaconFields>{});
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
    const InformationField field = InformationFieldOf(state);
    const std::uint32_t copyKey = state.CountEachBeaconOnce ? state.Copies.Prepare(field) : 0;

    ++state.RecordCount;
    if (state.Records.size() < static_cast<std::size_t>(state.RecordCount))
        state.Records.emplace_back();
    TelemetryRecord& record = state.Records[static_cast<std::size_t>(state.RecordCount - 1)];

    record.RxTime = std::string_view(state.StampText).substr(0, kRxTimeLength);
    record.RxMilliseconds = static_cast<std::int16_t>(StampMilliseconds(state.StampText));

    // Source, " -> ", destination; trailing blanks of a callsign are kept.
    char linkPath[kLinkPathLength];
    PutCallsign(linkPath, state, 8);
    std::memcpy(linkPath + 6, " -> ", 4);
    PutCallsign(linkPath + 10, state, 1);
    record.LinkPath = std::string_view(linkPath, kLinkPathLength);

    DecodeInformationField(field, record.Values);

    // An entry may be reused from an earlier load: its text is always set.
    record.AuxText = state.ObserverText;
    if (state.CountEachBeaconOnce)
        KeepFirstCopyOnly(state, field, copyKey);
}

}  // namespace norvane
