#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/copy_settler.h"
#include "decoder/held_records.h"
#include "decoder/number_text.h"
#include "decoder/telemetry_state.h"
#include "json_lines.h"
#include "output/csv_times.h"
#include "output/influx_line.h"

namespace norvane {

// Writes records to a stream as they are decoded, CSV, CSV with receive
// times, JSON Lines or the line protocol of a time-series database, and
// empties the store after each batch, so that memory stays flat however many
// records go by. Lines are numbered across batches.
class RecordOutput {
public:
    enum class Format { Csv, CsvTimes, JsonLines, InfluxLines };

    RecordOutput(std::FILE* out, Format format, char decimalSeparator, const TelemetryState& state);

    // Live input is shown line by line; a file is written in large pieces.
    void setFlushEachLine(bool flush) { flushEachLine_ = flush; }
    // Hands the text to `sink` instead of the stream; false from it fails
    // the output as a failed write does.
    void setSink(std::function<bool(std::string_view)> sink) { sink_ = std::move(sink); }
    // A new input begins (line protocol: same-time offsets start again).
    void startInput() { influx_.startInput(); }

    // The CSV header (nothing for JSON Lines and line protocol).
    bool writeHeader(const TelemetryState& state);
    // Writes every record now in the store, then leaves the store empty. A
    // load that counts each beacon once must let records leave the store
    // (BeaconCopies::setBatched); its JSON lines and points name who
    // heard every copy, as RecordJsonLine's do, so they are held until
    // finishLoad, while its CSV lines go out as the copies among them are
    // told apart: on a second thread while the next records are decoded,
    // for a file; before drain returns, for live input.
    bool drain(TelemetryState& state);
    // The load has ended: writes what the store and the held records hold.
    bool finishLoad(TelemetryState& state);
    bool flush();
    bool ok() const { return ok_; }

private:
    // Hands the records of the store to the settling thread as one batch.
    void handOver(TelemetryState& state);
    // The oldest batch handed over comes back to the emptied store without
    // its copies, and is delivered.
    void deliverOldest(TelemetryState& state);
    void deliverHandedOver(TelemetryState& state);
    // Writes the records of the store, or holds them until the load ends.
    bool deliver(TelemetryState& state);
    bool write(TelemetryState& state);
    // The lines of the held records, when they are JSON lines.
    bool writeHeldJsonLines(TelemetryState& state);
    bool put() { return put(line_); }
    bool put(std::string_view text);

    std::FILE* out_;
    Format format_;
    NumberTextMemo numbers_;
    JsonLineWriter json_;
    InfluxLineWriter influx_;
    CsvTimesWriter csvTimes_;
    std::function<bool(std::string_view)> sink_;
    bool flushEachLine_ = false;
    bool ok_ = true;
    std::int64_t written_ = 0;
    std::string line_;
    HeldRecords held_;
    // Held records come back a batch at a time, so that the store never
    // holds more than one.
    static constexpr std::int32_t kHeldBatch = 4096;
    // The records of each batch in the settling thread's hands, oldest
    // first, taken out of the state's store; the stores take turns.
    struct HandedOver {
        RecordStore<TelemetryRecord> records;
        std::int32_t count = 0;
    };
    std::deque<HandedOver> handedOver_;
    RecordStore<TelemetryRecord> spareStore_;
    std::vector<std::uint8_t> keptFlags_;
    std::unique_ptr<CopySettler> settler_;
    std::vector<std::uint32_t> heardBy_;
};

}  // namespace norvane
