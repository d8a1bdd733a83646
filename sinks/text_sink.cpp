/*
 * Turns final records into lines in one of four text formats and writes them to a stdio stream,
 * numbering the lines through written_ across the load. Lines gather in line_ and go out in pieces
 * of about 32 KiB, or one record at a time when each line is flushed. JSON lines of beacons
 * counted once are built in two halves at the same time, one on a side thread with its own writer
 * and buffers. The first write failure sets ok_ false; after that put writes nothing and status
 * reports the refusal.
 */
#include "sinks/text_sink.h"

#include <memory>

#include "output/csv_format.h"

namespace norvane {

TextSink::TextSink(std::FILE* out, Format format, char decimalSeparator, const TelemetryState& state)
    : out_(out), format_(format), numbers_(decimalSeparator), json_(state), sideJson_(state), influx_(state), csvTimes_(state)
{
    line_.reserve(40 * 1024);
}

void TextSink::loadStarted(const TelemetryState& state, LoadKind)
{
    influx_.loadStarted();
    if (format_ != Format::Csv && format_ != Format::CsvTimes)
        return;
    // Only the CSV formats have a header, written once when the load starts.
    line_ = format_ == Format::Csv ? CsvHeaderLine(state) : csvTimes_.header();
    put();
}

void TextSink::inputStarted(const TelemetryState& state, const InputStart& input)
{
    influx_.inputStarted(state, input);
}

void TextSink::appendLine(std::string& out, TelemetryState& state, std::int32_t n, std::int64_t number)
{
    switch (format_) {
    case Format::Csv:
        AppendCsvRecordLine(out, state.record(n), numbers_);
        break;
    case Format::CsvTimes:
        csvTimes_.append(out, state.record(n), number);
        break;
    case Format::InfluxLines:
        influx_.append(out, state, n, n);
        break;
    case Format::JsonLines:
        if (state.CountEachBeaconOnce) {
            state.Copies.HeardByStations(n, heardBy_);
            const HeardByList heardBy{heardBy_, state.Copies.StationNames()};
            json_.append(out, state.record(n), number, &heardBy);
        } else {
            json_.append(out, state.record(n), number);
        }
        break;
    }
}

bool TextSink::recordsFinal(TelemetryState& state, std::int32_t first, std::int32_t last)
{
    if (format_ == Format::JsonLines && state.CountEachBeaconOnce && !flushEachLine_)
        return writeJsonInHalves(state, first, last);
    // A file's lines go out in pieces of some kilobytes, live lines one by
    // one as each is flushed.
    constexpr std::size_t kPiece = 32 * 1024;
    line_.clear();
    // Stops at the first failed write. Each line takes the next number from written_ before it is
    // built.
    for (std::int32_t n = first; n <= last && ok_; ++n) {
        appendLine(line_, state, n, ++written_);
        if (flushEachLine_ || line_.size() >= kPiece) {
            put();
            line_.clear();
        }
    }
    if (!line_.empty())
        put();
    return ok_;
}

namespace {

void AppendJsonLines(std::string& out, const JsonLineWriter& writer, const TelemetryState& state, std::int32_t first,
                     std::int32_t last, std::int64_t firstNumber, std::vector<std::uint32_t>& heardBy)
{
    // Cleared first, so the buffer holds only this half's lines. Numbers run on from firstNumber
    // by each record's distance from first.
    out.clear();
    for (std::int32_t n = first; n <= last; ++n) {
        state.Copies.HeardByStations(n, heardBy);
        const HeardByList list{heardBy, state.Copies.StationNames()};
        writer.append(out, state.record(n), firstNumber + (n - first), &list);
    }
}

}  // namespace

bool TextSink::writeJsonInHalves(const TelemetryState& state, std::int32_t first, std::int32_t last)
{
    if (first > last)
        return ok_;
    if (!side_)
        side_ = std::make_unique<SideThread>();
    // Example: first 10 and last 14 give middle 12. The side thread builds records 10–11, numbered
    // from written_ + 1, while this thread builds 12–14. The side half is written first, so the
    // lines stay in order.
    const std::int32_t middle = first + (last - first + 1) / 2;
    const std::int64_t firstNumber = written_ + 1;
    // written_ is advanced for the whole range before either half starts, since both threads use
    // only the numbers handed to them.
    written_ += last - first + 1;
    side_->start([&] { AppendJsonLines(sideLines_, sideJson_, state, first, middle - 1, firstNumber, sideHeardBy_); });
    AppendJsonLines(line_, json_, state, middle, last, firstNumber + (middle - first), heardBy_);
    // Waited for before writing, because the lambda refers to this call's locals and sideLines_ is
    // filled by the side thread.
    side_->wait();
    put(sideLines_);
    put(line_);
    return ok_;
}

bool TextSink::loadEnded(TelemetryState&) { return flush(); }

SinkStatus TextSink::status() const
{
    SinkStatus status;
    if (!ok_) {
        status.state = SinkStatus::State::Refused;
        status.reason = "writing failed";
    }
    return status;
}

bool TextSink::put(std::string_view text)
{
    ok_ = ok_ && std::fwrite(text.data(), 1, text.size(), out_) == text.size();
    if (ok_ && flushEachLine_)
        ok_ = std::fflush(out_) == 0;
    return ok_;
}

bool TextSink::flush()
{
    // fflush is called even after an earlier failure, and both its result and ok_ must hold.
    ok_ = std::fflush(out_) == 0 && ok_;
    return ok_;
}

}  // namespace norvane
