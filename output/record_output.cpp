#include "output/record_output.h"

#include <utility>

#include "output/csv_format.h"
#include "output/side_thread.h"

namespace norvane {

RecordOutput::RecordOutput(std::FILE* out, Format format, char decimalSeparator, const TelemetryState& state)
    : out_(out), format_(format), numbers_(decimalSeparator), json_(state), influx_(state), csvTimes_(state)
{
    line_.reserve(40 * 1024);
}

bool RecordOutput::writeHeader(const TelemetryState& state)
{
    if (format_ != Format::Csv && format_ != Format::CsvTimes)
        return ok_;
    line_ = format_ == Format::Csv ? CsvHeaderLine(state) : csvTimes_.header();
    return put();
}

bool RecordOutput::drain(TelemetryState& state)
{
    if (!state.Copies.batched())
        return deliver(state);
    // A file's records are handed over some thousands at a time: each hand
    // over wakes the other thread. Live lines go out as they arrive.
    constexpr std::int32_t kHandOver = 2048;
    if (flushEachLine_ || state.RecordCount >= kHandOver)
        handOver(state);
    if (flushEachLine_)
        deliverHandedOver(state);
    return ok_;
}

void RecordOutput::deliverHandedOver(TelemetryState& state)
{
    while (!handedOver_.empty())
        deliverOldest(state);
}

void RecordOutput::handOver(TelemetryState& state)
{
    if (state.RecordCount == 0)
        return;
    HandedOver batch;
    batch.records.swap(state.Records);
    batch.count = std::exchange(state.RecordCount, 0);
    state.Records.swap(spareStore_);
    if (!settler_)
        settler_ = std::make_unique<CopySettler>(state.Copies);
    if (settler_->unfinished() == CopySettler::kInHand)
        deliverOldest(state);
    settler_->start();
    handedOver_.push_back(std::move(batch));
}

void RecordOutput::deliverOldest(TelemetryState& state)
{
    settler_->finish(keptFlags_);
    HandedOver& oldest = handedOver_.front();
    state.Records.swap(oldest.records);
    state.RecordCount = oldest.count;
    KeepSettled(state, keptFlags_);
    deliver(state);
    spareStore_.swap(oldest.records);
    handedOver_.pop_front();
}

bool RecordOutput::deliver(TelemetryState& state)
{
    if (state.CountEachBeaconOnce && format_ != Format::Csv) {
        held_.take(state);
        return ok_;
    }
    return write(state);
}

bool RecordOutput::finishLoad(TelemetryState& state)
{
    if (state.Copies.batched()) {
        handOver(state);
        deliverHandedOver(state);
    } else {
        deliver(state);
    }
    if (format_ == Format::JsonLines && state.CountEachBeaconOnce)
        return writeHeldJsonLines(state);
    // Given back in batches, so that the store never holds more than one.
    while (ok_ && held_.giveBack(state, kHeldBatch))
        write(state);
    return ok_;
}

namespace {

// Held records given back for their lines, and the lines.
struct HeldBatch {
    RecordStore<TelemetryRecord> records;
    std::int32_t count = 0;
    std::int64_t firstNumber = 0;  // the line number of the first
    std::int32_t firstBeacon = 0;  // the load's beacon number of the first
    std::string lines;
};

void AppendJsonLines(HeldBatch& batch, const JsonLineWriter& writer, const BeaconCopies& copies,
                     std::vector<std::uint32_t>& heardBy)
{
    batch.lines.clear();
    for (std::int32_t i = 0; i < batch.count; ++i) {
        copies.HeardByStationsOfBeacon(batch.firstBeacon + i, heardBy);
        const HeardByList list{heardBy, copies.StationNames()};
        writer.append(batch.lines, batch.records[static_cast<std::size_t>(i)], batch.firstNumber + i, &list);
    }
}

}  // namespace

bool RecordOutput::writeHeldJsonLines(TelemetryState& state)
{
    // The lines wait for the load's end, when who heard each beacon is
    // known and copies are no longer settled on the other core: two batches
    // are written at a time, one of them by a side thread.
    const auto giveBack = [&](HeldBatch& batch) {
        batch.firstBeacon = held_.nextBeacon();
        if (!held_.giveBack(state, kHeldBatch))
            return false;
        batch.records.swap(state.Records);
        batch.count = std::exchange(state.RecordCount, 0);
        batch.firstNumber = written_ + 1;
        written_ += batch.count;
        return true;
    };
    HeldBatch sideBatch, ownBatch;
    const JsonLineWriter sideWriter(state);
    std::vector<std::uint32_t> sideHeardBy;
    SideThread side;
    while (ok_ && giveBack(sideBatch)) {
        side.start([&] { AppendJsonLines(sideBatch, sideWriter, state.Copies, sideHeardBy); });
        const bool more = giveBack(ownBatch);
        if (more)
            AppendJsonLines(ownBatch, json_, state.Copies, heardBy_);
        side.wait();
        put(sideBatch.lines);
        if (!more)
            break;
        put(ownBatch.lines);
    }
    return ok_;
}

bool RecordOutput::write(TelemetryState& state)
{
    // A file's lines go out in pieces of some kilobytes, live lines one by
    // one as each is flushed.
    constexpr std::size_t kPiece = 32 * 1024;
    line_.clear();
    for (std::int32_t n = 1; n <= state.RecordCount && ok_; ++n) {
        ++written_;
        if (format_ == Format::Csv) {
            AppendCsvRecordLine(line_, state.record(n), numbers_);
        } else if (format_ == Format::CsvTimes) {
            csvTimes_.append(line_, state.record(n), written_);
        } else if (format_ == Format::InfluxLines) {
            influx_.append(line_, state, n);
        } else if (state.CountEachBeaconOnce) {
            state.Copies.HeardByStations(n, heardBy_);
            const HeardByList heardBy{heardBy_, state.Copies.StationNames()};
            json_.append(line_, state.record(n), written_, &heardBy);
        } else {
            json_.append(line_, state.record(n), written_);
        }
        if (flushEachLine_ || line_.size() >= kPiece) {
            put();
            line_.clear();
        }
    }
    if (!line_.empty())
        put();
    if (state.CountEachBeaconOnce)
        state.Copies.RecordsLeftStore(state.RecordCount);
    state.RecordCount = 0;
    return ok_;
}

bool RecordOutput::put(std::string_view text)
{
    if (sink_)
        return ok_ = ok_ && sink_(text);
    ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), out_) == text.size();
    if (ok_ && flushEachLine_)
        ok_ = std::fflush(out_) == 0;
    return ok_;
}

bool RecordOutput::flush()
{
    if (sink_)
        return ok_;
    ok_ = std::fflush(out_) == 0 && ok_;
    return ok_;
}

}  // namespace norvane
