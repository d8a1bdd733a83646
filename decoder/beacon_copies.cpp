#include "beacon_copies.h"

#include <algorithm>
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

}  // namespace

// The field without its identifier, hashed as InformationHash hashes a whole
// field: the identifier is the same in every COM beacon.
std::uint32_t BeaconCopies::KeyHash(const FieldKey& key)
{
    InformationField field;
    field[0] = kComIdentifier;
    std::memcpy(field.data() + 1, key.data(), key.size());
    return InformationHash(field);
}

namespace {

bool SameFields(const FieldValues& a, const FieldValues& b)
{
    return std::memcmp(a.data(), b.data(), FieldValues::size() * sizeof(double)) == 0;
}

}  // namespace

void BeaconCopies::setTableHint(TableHint hint)
{
    // Applies from the next table on: the hint is set before a load.
    tableHint_ = hint;
    // The entries of the kept beacons and their copies grow in blocks of
    // 2 MiB: a beacon heard a million times fills several, and each in one
    // huge page costs one fault instead of 512.
    kept_.setBlockHint(hint);
    copies_.setBlockHint(hint);
    fields_.setBlockHint(hint);
}

void BeaconCopies::Clear()
{
    slots_ = SlotTable<Slot>();
    used_ = 0;
    kept_.resize(0);
    copies_.resize(0);
    fields_.resize(0);
    deferred_.beacons_.clear();
    recordsBefore_ = 0;
    stations_.clear();
    stationIds_.clear();
    lastStation_ = kNone;
}

std::size_t BeaconCopies::BytesInUse() const
{
    const auto blocks = [](std::size_t count, std::size_t perBlock) { return (count + perBlock - 1) / perBlock; };
    std::size_t bytes = slots_.bytes();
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

void BeaconCopies::Grow(std::size_t room)
{
    // At most 7 of 10 slots in use keeps probe runs short.
    const std::size_t size = std::max({std::size_t{1024}, slots_.size() * 2, room * 10 / 7 + 1});
    SlotTable<Slot> old = std::exchange(slots_, SlotTable<Slot>(size, tableHint_));
    for (std::size_t j = 0; j < old.size(); ++j) {
        const Slot& slot = old[j];
        if (slot.number == 0)
            continue;
        std::size_t i = slots_.home(slot.hash);
        while (slots_[i].number != 0)
            i = slots_.next(i);
        slots_[i] = slot;
    }
}

bool BeaconCopies::HasRoomFor(std::size_t more) const { return (used_ + more) * 10 <= slots_.size() * 7; }

template <typename IsCopyOf>
std::size_t BeaconCopies::Probe(std::uint32_t hash, IsCopyOf isCopyOf)
{
    if (!HasRoomFor(1))
        Grow(used_ + 1);
    std::size_t i = slots_.home(hash);
    for (; slots_[i].number != 0; i = slots_.next(i)) {
        const Slot& slot = slots_[i];
        if (slot.hash == hash && isCopyOf(static_cast<std::int32_t>(slot.number)))
            break;
    }
    return i;
}

std::uint32_t BeaconCopies::Prepare(const InformationField& field) const
{
    // In batches the hash is taken where the batch is settled.
    if (batched_)
        return 0;
    const std::uint32_t hash = InformationHash(field);
    // The slot is far from anything used lately in a large load: it is fetched
    // while the beacon's fields are decoded, not when Admit needs it.
    if (!slots_.empty())
        __builtin_prefetch(&slots_[slots_.home(hash)]);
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

void BeaconCopies::Defer(const InformationField& field, std::string_view station)
{
    DeferredBeacon& beacon = deferred_.beacons_.emplace_back();
    beacon.station = StationId(station);
    std::memcpy(beacon.key.data(), field.data() + 1, beacon.key.size());
}

template <typename OnEach>
void BeaconCopies::SettleDeferred(std::vector<DeferredBeacon>& batch, OnEach kept)
{
    for (DeferredBeacon& beacon : batch)
        beacon.hash = KeyHash(beacon.key);
    // Room for the whole batch first, so that the table stays where its
    // slots are fetched from.
    const std::size_t count = batch.size();
    if (!HasRoomFor(count))
        Grow(std::max(used_ + count, expected_));
    // A slot is asked for this many beacons ahead of its use, so that the
    // fetches overlap; more gains little, as the processor follows only so
    // many at a time.
    constexpr std::size_t kAhead = 16;
    const Slot* const table = slots_.data();
    const DeferredBeacon* const beacons = batch.data();
    for (std::size_t j = 0; j < kAhead && j < count; ++j)
        __builtin_prefetch(table + slots_.home(beacons[j].hash));
    for (std::size_t j = 0; j < count; ++j) {
        if (j + kAhead < count)
            __builtin_prefetch(table + slots_.home(beacons[j + kAhead].hash));
        const DeferredBeacon& beacon = beacons[j];
        const std::size_t slot = Probe(beacon.hash, [&](std::int32_t earlier) {
            const FieldKey& key = fields_[static_cast<std::size_t>(earlier - 1)];
            return std::memcmp(key.data(), beacon.key.data(), key.size()) == 0;
        });
        const auto number = static_cast<std::int32_t>(kept_.size() + 1);
        kept(Note(slot, number, beacon.hash, beacon.station, &beacon.key) == 0);
    }
}

void BeaconCopies::TakeDeferred(DeferredBatch& into)
{
    // The two take turns, so that neither is allocated again.
    into.beacons_.clear();
    into.beacons_.swap(deferred_.beacons_);
}

void BeaconCopies::Settle(DeferredBatch& batch, std::vector<std::uint8_t>& kept)
{
    kept.clear();
    SettleDeferred(batch.beacons_, [&](bool isKept) { kept.push_back(isKept ? 1 : 0); });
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
    HeardByStationsOfBeacon(number < 1 ? 0 : number + recordsBefore_, stations);
}

void BeaconCopies::HeardByStationsOfBeacon(std::int32_t beacon, std::vector<std::uint32_t>& stations) const
{
    stations.clear();
    if (beacon < 1 || static_cast<std::size_t>(beacon) > kept_.size())
        return;
    const Kept* first = &kept_[static_cast<std::size_t>(beacon - 1)];
    if (first->station == kNone)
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

void BeaconCopies::StartHeardBy()
{
    kept_.resize(0);
    copies_.resize(0);
    recordsBefore_ = 0;
}

void BeaconCopies::NoteHeardBy(const std::vector<std::uint32_t>& stations)
{
    Kept& first = kept_.emplace_back();
    first = Kept{stations.empty() ? kNone : stations.front(), kNone};
    for (std::size_t i = 1; i < stations.size(); ++i) {
        copies_.emplace_back() = Copy{stations[i], first.lastCopy};
        first.lastCopy = static_cast<std::uint32_t>(copies_.size() - 1);
    }
}

void KeepFirstCopyOnly(TelemetryState& state, const InformationField& field, std::uint32_t prepared)
{
    const std::string& station = state.ObserverText.empty() ? state.SourceName : state.ObserverText;
    if (state.Copies.batched()) {
        state.Copies.Defer(field, station);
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
    if (copies.deferred_.size() == 0)
        return;
    // The deferred records are the store's last ones; any before them were
    // read while the check was off.
    const std::int32_t first = state.RecordCount - static_cast<std::int32_t>(copies.deferred_.size()) + 1;
    copies.PassOver(static_cast<std::size_t>(copies.recordsBefore_ + first - 1));
    BeaconCopies::DeferredBatch batch;
    copies.TakeDeferred(batch);
    std::vector<std::uint8_t> kept;
    copies.Settle(batch, kept);
    KeepSettled(state, kept);
}

void KeepSettled(TelemetryState& state, const std::vector<std::uint8_t>& kept)
{
    const std::int32_t first = state.RecordCount - static_cast<std::int32_t>(kept.size()) + 1;
    std::int32_t next = first;
    std::int32_t keptUpTo = first;
    for (const std::uint8_t isKept : kept) {
        if (isKept) {
            // Swapped, so that the store keeps the copy's entry for reuse.
            if (keptUpTo != next)
                std::swap(state.Records[static_cast<std::size_t>(keptUpTo - 1)],
                          state.Records[static_cast<std::size_t>(next - 1)]);
            ++keptUpTo;
        }
        ++next;
    }
    state.RecordCount = keptUpTo - 1;
}

}  // namespace norvane
