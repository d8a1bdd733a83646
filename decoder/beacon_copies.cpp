#include "beacon_copies.h"

#include <cstring>

#include "telemetry_state.h"

namespace norvane {
namespace {

// The information field: FrameBytes 17..57.
constexpr std::size_t kInformationFirst = 17;
constexpr std::size_t kInformationBytes = 41;

std::uint64_t Mix(std::uint64_t h, std::uint64_t word)
{
    h ^= word + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

// The 41 bytes packed into six words, hashed in two lanes of three so that
// the multiplications do not wait for one another.
std::uint32_t InformationHash(const double* frameBytes)
{
    std::uint8_t bytes[48] = {};
    for (std::size_t i = 0; i < kInformationBytes; ++i)
        bytes[i] = static_cast<std::uint8_t>(frameBytes[kInformationFirst + i]);
    std::uint64_t words[6];
    std::memcpy(words, bytes, sizeof words);
    std::uint64_t a = 1, b = 2;
    for (std::size_t i = 0; i < 6; i += 2) {
        a = Mix(a, words[i]);
        b = Mix(b, words[i + 1]);
    }
    const std::uint64_t h = Mix(a, b);
    return static_cast<std::uint32_t>(h ^ (h >> 29));
}

bool SameFields(const FieldValues& a, const FieldValues& b)
{
    return std::memcmp(a.data(), b.data(), FieldValues::size() * sizeof(double)) == 0;
}

}  // namespace

template <typename T>
T* BeaconCopies::TableAllocator<T>::allocate(std::size_t n)
{
    constexpr std::size_t kHugePage = std::size_t{2} << 20;
    const std::size_t bytes = n * sizeof(T);
    const std::size_t alignment = bytes >= kHugePage ? kHugePage : alignof(T);
    void* memory = std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
    if (!memory)
        throw std::bad_alloc();
    if (hint && bytes >= kHugePage)
        hint(memory, bytes);
    return static_cast<T*>(memory);
}

void BeaconCopies::setTableHint(TableHint hint)
{
    SlotTable table{TableAllocator<Slot>(hint)};
    table.assign(slots_.begin(), slots_.end());
    slots_ = std::move(table);
    // The entries of the kept beacons and their copies grow in blocks of
    // 2 MiB: a beacon heard a million times fills several, and each in one
    // huge page costs one fault instead of 512.
    kept_.setBlockHint(hint);
    copies_.setBlockHint(hint);
}

void BeaconCopies::Clear()
{
    slots_.clear();
    used_ = 0;
    kept_.resize(0);
    copies_.resize(0);
    stations_.clear();
    stationIds_.clear();
    lastStation_ = kNone;
}

std::size_t BeaconCopies::BytesInUse() const
{
    const auto blocks = [](std::size_t count, std::size_t perBlock) { return (count + perBlock - 1) / perBlock; };
    std::size_t bytes = slots_.capacity() * sizeof(Slot);
    bytes += blocks(kept_.size(), RecordStore<Kept>::kBlock) * RecordStore<Kept>::kBlockBytes;
    bytes += blocks(copies_.size(), RecordStore<Copy>::kBlock) * RecordStore<Copy>::kBlockBytes;
    for (const std::string& name : stations_)
        bytes += name.capacity() + 2 * sizeof(std::string) + 32;
    return bytes;
}

std::uint32_t BeaconCopies::StationId(std::string_view name)
{
    // A file is one station throughout: most calls ask for the last name again.
    if (lastStation_ != kNone && stations_[lastStation_] == name)
        return lastStation_;
    const auto [at, added] = stationIds_.try_emplace(std::string(name), static_cast<std::uint32_t>(stations_.size()));
    if (added)
        stations_.emplace_back(name);
    lastStation_ = at->second;
    return lastStation_;
}

void BeaconCopies::Grow()
{
    SlotTable old = std::move(slots_);
    slots_ = SlotTable(old.empty() ? 1024 : old.size() * 2, Slot{}, old.get_allocator());
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.number == 0)
            continue;
        std::size_t i = slot.hash & mask;
        while (slots_[i].number != 0)
            i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::size_t BeaconCopies::Probe(const TelemetryState& state, const FieldValues& values, std::uint32_t hash)
{
    // At most 7 of 10 slots in use keeps probe runs short.
    if ((used_ + 1) * 10 > slots_.size() * 7)
        Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].number != 0; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.hash == hash && SameFields(state.record(static_cast<std::int32_t>(slot.number)).Values, values))
            break;
    }
    return i;
}

std::uint32_t BeaconCopies::Prepare(const double* frameBytes) const
{
    const std::uint32_t hash = InformationHash(frameBytes);
    // The slot is far from anything used lately in a large load: it is fetched
    // while the beacon's fields are decoded, not when Admit needs it.
    if (!slots_.empty())
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    return hash;
}

std::int32_t BeaconCopies::Admit(const TelemetryState& state, std::string_view station, std::uint32_t hash)
{
    const std::int32_t number = state.RecordCount;
    const auto before = static_cast<std::size_t>(number - 1);
    // The store was emptied since (a new load): the index is of no use.
    if (kept_.size() > before)
        Clear();
    // Records read while the check was off are not looked at again.
    while (kept_.size() < before)
        kept_.emplace_back() = Kept{kNone, kNone};

    const FieldValues& values = state.record(number).Values;
    const std::size_t slot = Probe(state, values, hash);
    const std::uint32_t id = StationId(station);
    if (slots_[slot].number == 0) {
        slots_[slot] = Slot{hash, static_cast<std::uint32_t>(number)};
        ++used_;
        kept_.emplace_back() = Kept{id, kNone};
        return 0;
    }
    Kept& first = kept_[slots_[slot].number - 1];
    copies_.emplace_back() = Copy{id, first.lastCopy};
    first.lastCopy = static_cast<std::uint32_t>(copies_.size() - 1);
    return static_cast<std::int32_t>(slots_[slot].number);
}

bool BeaconCopies::HeardTwice(std::int32_t number) const
{
    if (number < 1 || static_cast<std::size_t>(number) > kept_.size())
        return false;
    const std::uint32_t last = kept_[static_cast<std::size_t>(number - 1)].lastCopy;
    return last != kNone && copies_[last].previous == kNone;
}

const std::string& BeaconCopies::FirstHeardBy(std::int32_t number) const
{
    return stations_[kept_[static_cast<std::size_t>(number - 1)].station];
}

std::vector<std::uint32_t> BeaconCopies::HeardByStations(std::int32_t number) const
{
    if (number < 1 || static_cast<std::size_t>(number) > kept_.size())
        return {};
    const Kept& first = kept_[static_cast<std::size_t>(number - 1)];
    if (first.station == kNone)
        return {};
    // The copies are linked newest first: counted, then placed from the back.
    std::size_t count = 1;
    for (std::uint32_t c = first.lastCopy; c != kNone; c = copies_[c].previous)
        ++count;
    std::vector<std::uint32_t> stations(count);
    stations.front() = first.station;
    for (std::uint32_t c = first.lastCopy; c != kNone; c = copies_[c].previous)
        stations[--count] = copies_[c].station;
    return stations;
}

std::vector<std::string> BeaconCopies::HeardBy(std::int32_t number) const
{
    std::vector<std::string> names;
    const std::vector<std::uint32_t> stations = HeardByStations(number);
    names.reserve(stations.size());
    for (std::uint32_t station : stations)
        names.push_back(stations_[station]);
    return names;
}

void KeepFirstCopyOnly(TelemetryState& state, std::uint32_t prepared)
{
    const std::string& station = state.ObserverText.empty() ? state.SourceName : state.ObserverText;
    const std::int32_t earlier = state.Copies.Admit(state, station, prepared);
    if (earlier == 0)
        return;
    // A beacon heard once keeps the text it was decoded with: a text of its
    // own per record would cost a load of one file more than the index does.
    std::string& heardBy = state.Records[static_cast<std::size_t>(earlier - 1)].AuxText;
    if (state.Copies.HeardTwice(earlier))
        heardBy = state.Copies.FirstHeardBy(earlier);
    heardBy += ", ";
    heardBy += station;
    --state.RecordCount;
}

}  // namespace norvane
