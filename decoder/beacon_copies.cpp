#include "beacon_copies.h"

#include <cstring>

#include "telemetry_state.h"

namespace norvane {
namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t word)
{
    h ^= word + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
    return h * 0xFF51AFD7ED558CCDull;
}

// The 41 bytes packed into six words, hashed in two lanes of three so that
// the multiplications do not wait for one another.
std::uint32_t InformationHash(const InformationField& field)
{
    std::uint64_t words[6] = {};
    std::memcpy(words, field.data(), field.size());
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
    fields_.setBlockHint(hint);
}

void BeaconCopies::Clear()
{
    slots_.clear();
    used_ = 0;
    kept_.resize(0);
    copies_.resize(0);
    fields_.resize(0);
    deferred_.clear();
    recordsBefore_ = 0;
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
    bytes += blocks(fields_.size(), RecordStore<FieldKey>::kBlock) * RecordStore<FieldKey>::kBlockBytes;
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

template <typename IsCopyOf>
std::size_t BeaconCopies::Probe(std::uint32_t hash, IsCopyOf isCopyOf)
{
    // At most 7 of 10 slots in use keeps probe runs short.
    if ((used_ + 1) * 10 > slots_.size() * 7)
        Grow();
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = hash & mask;
    for (; slots_[i].number != 0; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.hash == hash && isCopyOf(static_cast<std::int32_t>(slot.number)))
            break;
    }
    return i;
}

std::uint32_t BeaconCopies::Prepare(const InformationField& field) const
{
    const std::uint32_t hash = InformationHash(field);
    // The slot is far from anything used lately in a large load: it is fetched
    // while the beacon's fields are decoded, not when Admit needs it.
    if (!batched_ && !slots_.empty())
        __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    return hash;
}

void BeaconCopies::PassOver(std::size_t beacons)
{
    while (kept_.size() < beacons) {
        kept_.emplace_back() = Kept{kNone, kNone};
        if (batched_)
            fields_.emplace_back();
    }
}

std::int32_t BeaconCopies::Note(std::size_t slot, std::int32_t beacon, std::uint32_t hash, std::uint32_t station,
                                const FieldKey* key)
{
    if (slots_[slot].number == 0) {
        slots_[slot] = Slot{hash, static_cast<std::uint32_t>(beacon)};
        ++used_;
        kept_.emplace_back() = Kept{station, kNone};
        if (key)
            fields_.emplace_back() = *key;
        return 0;
    }
    Kept& first = kept_[slots_[slot].number - 1];
    copies_.emplace_back() = Copy{station, first.lastCopy};
    first.lastCopy = static_cast<std::uint32_t>(copies_.size() - 1);
    return static_cast<std::int32_t>(slots_[slot].number);
}

std::optional<std::int32_t> BeaconCopies::Admit(const TelemetryState& state, std::string_view station,
                                                std::uint32_t hash)
{
    const std::int32_t number = recordsBefore_ + state.RecordCount;
    const auto before = static_cast<std::size_t>(number - 1);
    // The store was emptied since (a new load): the index is of no use.
    if (kept_.size() > before)
        Clear();
    PassOver(before);

    const FieldValues& values = state.record(state.RecordCount).Values;
    const std::size_t slot = Probe(hash, [&](std::int32_t beacon) {
        return SameFields(state.record(beacon - recordsBefore_).Values, values);
    });
    const std::int32_t earlier = Note(slot, number, hash, StationId(station), nullptr);
    if (earlier == 0)
        return std::nullopt;
    return earlier - recordsBefore_;
}

void BeaconCopies::Defer(const InformationField& field, std::string_view station, std::uint32_t hash)
{
    Deferred& beacon = deferred_.emplace_back();
    beacon.hash = hash;
    beacon.station = StationId(station);
    std::memcpy(beacon.key.data(), field.data() + 1, beacon.key.size());
}

template <typename OnEach>
void BeaconCopies::SettleDeferred(OnEach kept)
{
    // Room for the whole batch first, so that the table stays where its
    // slots are fetched from.
    const std::size_t count = deferred_.size();
    while (slots_.empty() || (used_ + count) * 10 > slots_.size() * 7)
        Grow();
    // A slot is asked for this many beacons ahead of its use, so that the
    // fetches overlap; more gains little, as the processor follows only so
    // many at a time.
    constexpr std::size_t kAhead = 16;
    const Slot* const table = slots_.data();
    const std::size_t mask = slots_.size() - 1;
    const Deferred* const beacons = deferred_.data();
    for (std::size_t j = 0; j < kAhead && j < count; ++j)
        __builtin_prefetch(table + (beacons[j].hash & mask));
    for (std::size_t j = 0; j < count; ++j) {
        if (j + kAhead < count)
            __builtin_prefetch(table + (beacons[j + kAhead].hash & mask));
        const Deferred& beacon = beacons[j];
        const std::size_t slot = Probe(beacon.hash, [&](std::int32_t earlier) {
            const FieldKey& key = fields_[static_cast<std::size_t>(earlier - 1)];
            return std::memcmp(key.data(), beacon.key.data(), key.size()) == 0;
        });
        const auto number = static_cast<std::int32_t>(kept_.size() + 1);
        kept(Note(slot, number, beacon.hash, beacon.station, &beacon.key) == 0);
    }
    deferred_.clear();
}

InformationField BeaconCopies::Field(std::int32_t beacon) const
{
    InformationField field;
    field[0] = kComIdentifier;
    const FieldKey& key = fields_[static_cast<std::size_t>(beacon - 1)];
    std::memcpy(field.data() + 1, key.data(), key.size());
    return field;
}

const BeaconCopies::Kept* BeaconCopies::KeptOf(std::int32_t number) const
{
    const std::int64_t beacon = std::int64_t{number} + recordsBefore_;
    if (number < 1 || beacon > static_cast<std::int64_t>(kept_.size()))
        return nullptr;
    return &kept_[static_cast<std::size_t>(beacon - 1)];
}

bool BeaconCopies::HeardTwice(std::int32_t number) const
{
    const Kept* first = KeptOf(number);
    return first && first->lastCopy != kNone && copies_[first->lastCopy].previous == kNone;
}

const std::string& BeaconCopies::FirstHeardBy(std::int32_t number) const { return stations_[KeptOf(number)->station]; }

std::vector<std::uint32_t> BeaconCopies::HeardByStations(std::int32_t number) const
{
    std::vector<std::uint32_t> stations;
    HeardByStations(number, stations);
    return stations;
}

void BeaconCopies::HeardByStations(std::int32_t number, std::vector<std::uint32_t>& stations) const
{
    stations.clear();
    const Kept* first = KeptOf(number);
    if (!first || first->station == kNone)
        return;
    // The copies are linked newest first: counted, then placed from the back.
    std::size_t count = 1;
    for (std::uint32_t c = first->lastCopy; c != kNone; c = copies_[c].previous)
        ++count;
    stations.resize(count);
    stations.front() = first->station;
    for (std::uint32_t c = first->lastCopy; c != kNone; c = copies_[c].previous)
        stations[--count] = copies_[c].station;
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

void KeepFirstCopyOnly(TelemetryState& state, const InformationField& field, std::uint32_t prepared)
{
    const std::string& station = state.ObserverText.empty() ? state.SourceName : state.ObserverText;
    if (state.Copies.batched()) {
        state.Copies.Defer(field, station, prepared);
        return;
    }
    const std::optional<std::int32_t> earlier = state.Copies.Admit(state, station, prepared);
    if (!earlier)
        return;
    --state.RecordCount;
    // A beacon heard once keeps the text it was decoded with: a text of its
    // own per record would cost a load of one file more than the index does.
    std::string& heardBy = state.Records[static_cast<std::size_t>(*earlier - 1)].AuxText;
    if (state.Copies.HeardTwice(*earlier))
        heardBy = state.Copies.FirstHeardBy(*earlier);
    heardBy += ", ";
    heardBy += station;
}

void SettleCopies(TelemetryState& state)
{
    BeaconCopies& copies = state.Copies;
    if (copies.deferred_.empty())
        return;
    // The deferred records are the store's last ones; any before them were
    // read while the check was off.
    const std::int32_t first = state.RecordCount - static_cast<std::int32_t>(copies.deferred_.size()) + 1;
    copies.PassOver(static_cast<std::size_t>(copies.recordsBefore_ + first - 1));
    std::int32_t next = first;
    std::int32_t kept = first;
    copies.SettleDeferred([&](bool isKept) {
        if (isKept) {
            // Swapped, so that the store keeps the copy's entry for reuse.
            if (kept != next)
                std::swap(state.Records[static_cast<std::size_t>(kept - 1)],
                          state.Records[static_cast<std::size_t>(next - 1)]);
            ++kept;
        }
        ++next;
    });
    state.RecordCount = kept - 1;
}

}  // namespace norvane
