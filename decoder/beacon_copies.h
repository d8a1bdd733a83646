#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <unordered_map>
#include <vector>

#include "information_field.h"
#include "record_store.h"
#include "slot_table.h"

namespace norvane {

struct TelemetryState;
class FieldValues;

// A beacon noted for a later batch: its information field without the
// identifier, which every COM beacon shares, and who heard it. The hash is
// taken when the batch is settled.
struct DeferredBeacon {
    std::uint32_t hash = 0;
    std::uint32_t station = 0;
    std::array<std::uint8_t, kInformationBytes - 1> key{};
};

// Finds beacons heard more than once (by several stations, or on two
// channels of one) so that only the first copy stays in the store, and
// remembers who heard every copy. Two beacons are copies when their
// information fields are equal; the decoder reads every byte of the field
// into Values and never maps two different bytes to one value, so equal
// Values mean equal fields. The hash is taken from the field's bytes, which
// are at hand before the record is decoded. Per kept beacon it holds one slot
// of a hash table and one entry of 8 bytes, plus 8 bytes per further copy,
// and 40 more when it settles copies in batches (setBatched).
//
// Record numbers are those of the store. The beacons that a load keeps are
// numbered in load order as well, from 1: beacon b is record b while every
// record stays in the store, and b - n once the store's first n records have
// left it (RecordsLeftStore).
//
// Aligned, as its deferral is, to a cache line of its own: while a batch is
// settled on another thread, the index's members change there for every
// beacon and the deferral's here, and lines that held both would pass
// between the two processors each time.
class alignas(64) BeaconCopies {
public:
    // Called with the information field of a beacon before its record is
    // decoded: gives what Admit needs and starts fetching the index's memory
    // for it. Nothing in batches, which are hashed where they are settled.
    std::uint32_t Prepare(const InformationField& field) const;

    // Called for the record just appended to the store (RecordCount), heard
    // by `station`, with what Prepare gave for its field. Returns the record number of the earlier record that it repeats,
    // after noting the copy there; nothing when it is the first of its kind.
    // An index left from an earlier load is dropped; records appended while
    // the check was off are neither copies nor looked for.
    std::optional<std::int32_t> Admit(const TelemetryState& state, std::string_view station, std::uint32_t prepared);

    // Copies are told apart when the store is drained, many at a time
    // (SettleCopies), rather than one by one as they are decoded: a large
    // index is far from anything used lately, and fetching its memory for a
    // batch of beacons at once spares most of the wait for each. Records may
    // then leave the store before their load ends, so the index compares
    // beacons with information fields of its own, and gives them back
    // (Field). Set before a load that checks every record.
    void setBatched(bool batched) { batched_ = batched; }
    bool batched() const { return batched_; }
    // In batches: notes the record just appended to the store, to be settled
    // with the others when the store is drained.
    void Defer(const InformationField& field, std::string_view station);
    // The store's first `count` records leave it (written or held
    // elsewhere): its record 1 is the beacon after them from now on.
    void RecordsLeftStore(std::int32_t count) { recordsBefore_ += count; }
    // The load's beacons from `beacon` on are back in the emptied store, as
    // its records 1 on.
    void RecordsBackInStore(std::int32_t beacon) { recordsBefore_ = beacon - 1; }
    // The information field of the load's kept beacon `beacon`; in batches only.
    InformationField Field(std::int32_t beacon) const;

    // The beacons deferred for one batch, as TakeDeferred hands them over.
    class DeferredBatch {
    public:
        std::size_t size() const { return beacons_.size(); }
        const std::vector<DeferredBeacon>& beacons() const { return beacons_; }

    private:
        friend class BeaconCopies;
        std::vector<DeferredBeacon> beacons_;
    };
    // A batch may be settled on another thread while this one decodes and
    // writes (CopySettler). TakeDeferred takes the beacons deferred since the
    // last batch (`into` gives its room back for them); Settle then settles a
    // batch into the index and gives one flag per beacon in load order, 1
    // for a kept one (KeepSettled). Batches are settled in the order taken.
    // While one is settled elsewhere, this thread may only defer further
    // beacons (Prepare, Defer, TakeDeferred) and move the store
    // (RecordsLeftStore, RecordsBackInStore): the index is the settling
    // thread's.
    void TakeDeferred(DeferredBatch& into);
    void Settle(DeferredBatch& batch, std::vector<std::uint8_t>& kept);

    // Who heard record `number`, one name per copy, in load order; nothing
    // for a record read while the check was off.
    std::vector<std::string> HeardBy(std::int32_t number) const;
    // The same as indexes into StationNames(): 4 bytes a copy rather than a
    // name, for a beacon heard a million times.
    std::vector<std::uint32_t> HeardByStations(std::int32_t number) const;
    // The same into `stations`, whose room is used again from record to record.
    void HeardByStations(std::int32_t number, std::vector<std::uint32_t>& stations) const;
    // The same for the load's kept beacon `beacon` (see above), wherever its
    // record is: it reads nothing that moving the store changes.
    void HeardByStationsOfBeacon(std::int32_t beacon, std::vector<std::uint32_t>& stations) const;
    const std::vector<std::string>& StationNames() const { return stations_; }

    // A live load tells its copies apart by the time they came (LiveCopies)
    // rather than here, and keeps here only who heard the records it hands
    // to the sinks, which ask as they would in any load: StartHeardBy forgets
    // the records handed before, NoteHeardBy tells who heard the store's next
    // record (station numbers as deferred, the first hearer first).
    void StartHeardBy();
    void NoteHeardBy(const std::vector<std::uint32_t>& stations);
    // Whether record `number` was heard exactly twice. Told without counting
    // the copies: a beacon heard a million times costs no more per copy than
    // one heard twice.
    bool HeardTwice(std::int32_t number) const;
    // Who heard the first copy of record `number`, a record kept while the
    // check was on.
    const std::string& FirstHeardBy(std::int32_t number) const;

    void Clear();

    // Called with the memory of each hash table, and of each block of the
    // index's entries, before anything is written to it, as a RecordStore's
    // block hint is. The table is reached at random, so a large one is worth
    // huge pages: they spare most of the address translations that a load of
    // millions of beacons would wait for.
    using TableHint = void (*)(void* memory, std::size_t bytes);
    void setTableHint(TableHint hint);
    // In batches: a load of at most about `beacons` beacons is coming. The
    // table is made large enough for them at the first batch rather than
    // doubled on the way: each doubling touches a fresh table and moves
    // every entry into it, a long pause that the decode would wait for.
    void ExpectBeacons(std::size_t beacons) { expected_ = beacons; }
    // Memory that the index holds, in bytes.
    std::size_t BytesInUse() const;

private:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;

    struct Slot {
        std::uint32_t hash = 0;    // its low bits place the slot; all of it spares most record comparisons
        std::uint32_t number = 0;  // record number; 0 marks a free slot
    };
    struct Kept {
        std::uint32_t station = 0;
        std::uint32_t lastCopy = kNone;  // newest further copy, linked back to older ones
    };
    struct Copy {
        std::uint32_t station = 0;
        std::uint32_t previous = kNone;
    };
    // The field without its identifier, which every COM beacon shares.
    using FieldKey = decltype(DeferredBeacon::key);

    // The slot that holds the beacon `isCopyOf` takes for one of its copies,
    // or the free slot where it belongs.
    template <typename IsCopyOf>
    std::size_t Probe(std::uint32_t hash, IsCopyOf isCopyOf);
    // Notes the beacon found in `slot` as the load's beacon `beacon`, or a
    // copy of the one there; returns the copied beacon's number, 0 for none.
    std::int32_t Note(std::size_t slot, std::int32_t beacon, std::uint32_t hash, std::uint32_t station,
                      const FieldKey* key);
    // The beacons of `batch` in order: whether each is kept.
    template <typename OnEach>
    void SettleDeferred(std::vector<DeferredBeacon>& batch, OnEach kept);
    static std::uint32_t KeyHash(const FieldKey& key);
    friend void SettleCopies(TelemetryState& state);
    // Entry of record `number` of the store; none when it has none.
    const Kept* KeptOf(std::int32_t number) const;
    // Records read while the check was off are not looked at again: the
    // entries up to `beacons` are left empty.
    void PassOver(std::size_t beacons);
    // A larger table with room for `room` entries, the present ones moved in.
    void Grow(std::size_t room);
    bool HasRoomFor(std::size_t more) const;
    std::uint32_t StationId(std::string_view name);

    SlotTable<Slot> slots_;
    TableHint tableHint_ = nullptr;
    std::size_t expected_ = 0;  // beacons that a load is expected to keep
    std::size_t used_ = 0;
    RecordStore<Kept> kept_;   // entry n - 1 for record n
    RecordStore<Copy> copies_;
    RecordStore<FieldKey> fields_;  // entry b - 1 for beacon b, in batches
    // From here on, the members of the thread that decodes.
    alignas(64) DeferredBatch deferred_;
    bool batched_ = false;
    std::int32_t recordsBefore_ = 0;
    std::vector<std::string> stations_;
    std::unordered_map<std::string, std::uint32_t> stationIds_;
    std::uint32_t lastStation_ = kNone;
};

// For the record just appended: when it repeats an earlier record of the
// load, it is taken off the store again and the earlier record's AuxText
// lists who heard each copy, the first included. A beacon heard once keeps
// its AuxText as decoded (the observer where the input names one). Who heard
// a copy is the observer where the input names one, else the file's name.
// `prepared` is what BeaconCopies::Prepare gave for the record's
// information `field`. In batches the record is only noted, for SettleCopies.
void KeepFirstCopyOnly(TelemetryState& state, const InformationField& field, std::uint32_t prepared);

// In batches: takes the copies among the records appended since the last call
// off the store, keeping the others in order. Nothing otherwise.
void SettleCopies(TelemetryState& state);

// Takes the copies of a settled batch off the store, which holds the batch as
// its last records: `kept` flags each of them, as BeaconCopies::Settle gave.
void KeepSettled(TelemetryState& state, const std::vector<std::uint8_t>& kept);

}  // namespace norvane
