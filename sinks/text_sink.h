#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "decoder/number_text.h"
#include "decoder/record_sink.h"
#include "output/csv_times.h"
#include "output/json_lines.h"
#include "sinks/side_thread.h"
#include "sinks/influx/influx_points.h"

namespace norvane {

// Writes the records of a load to a stream as text: the CSV file's bytes,
// CSV with receive times, JSON Lines or the line protocol of a time-series
// database. Lines are numbered across the whole load.
class TextSink : public RecordSink {
public:
    enum class Format { Csv, CsvTimes, JsonLines, InfluxLines };

    TextSink(std::FILE* out, Format format, char decimalSeparator, const TelemetryState& state);

    // Live input is shown line by line; a file is written in large pieces.
    void setFlushEachLine(bool flush) { flushEachLine_ = flush; }

    // The CSV header (nothing for JSON Lines and line protocol).
    void loadStarted(const TelemetryState& state, LoadKind kind) override;
    void inputStarted(const TelemetryState& state, const InputStart& input) override;
    bool recordsFinal(TelemetryState& state, std::int32_t first, std::int32_t last) override;
    bool loadEnded(TelemetryState& state) override;
    // JSON lines and points name who heard every copy of a beacon.
    bool namesWhoHeard() const override { return format_ == Format::JsonLines || format_ == Format::InfluxLines; }
    SinkStatus status() const override;

    bool flush();
    bool ok() const { return ok_; }

private:
    void appendLine(std::string& out, TelemetryState& state, std::int32_t n, std::int64_t number);
    // JSON lines of records counted once, written after the load: two halves
    // of the range are written at a time, one by a side thread.
    bool writeJsonInHalves(const TelemetryState& state, std::int32_t first, std::int32_t last);
    bool put() { return put(line_); }
    bool put(std::string_view text);

    std::FILE* out_;
    Format format_;
    NumberTextMemo numbers_;
    JsonLineWriter json_;
    JsonLineWriter sideJson_;  // its own working space, for the side thread
    InfluxPoints influx_;
    CsvTimesWriter csvTimes_;
    bool flushEachLine_ = false;
    bool ok_ = true;
    std::int64_t written_ = 0;
    std::string line_;
    std::vector<std::uint32_t> heardBy_;
    std::string sideLines_;
    std::vector<std::uint32_t> sideHeardBy_;
    std::unique_ptr<SideThread> side_;
};

}  // namespace norvane
