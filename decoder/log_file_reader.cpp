#include "log_file_reader.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>

#include "file_read_steps.h"
#include "frame_export_reader.h"
#include "kiss_reader.h"
#include "network_answer_reader.h"

namespace norvane {
namespace {

// Enough for several lines of an export.
constexpr std::size_t kHeadSize = 4096;

std::string Plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Reads the first bytes of a source ahead, so that the file's form can be
// told before a reader is chosen, and then hands them out again before the
// rest. A read error met ahead is handed out after the bytes before it.
class LookAheadSource : public ByteSource {
public:
    explicit LookAheadSource(ByteSource& source) : source_(source)
    {
        head_.resize(kHeadSize);
        std::size_t got = 0;
        while (got < head_.size()) {
            const std::size_t n = source_.read(head_.data() + got, head_.size() - got, error_);
            if (error_ || n == 0) {
                ended_ = true;  // a terminal would wait for more after its end
                break;
            }
            got += n;
        }
        head_.resize(got);
    }

    std::string_view head() const { return {reinterpret_cast<const char*>(head_.data()), head_.size()}; }

    std::size_t read(std::uint8_t* buffer, std::size_t size, std::error_code& error) override
    {
        if (given_ < head_.size()) {
            const std::size_t n = std::min(size, head_.size() - given_);
            std::memcpy(buffer, head_.data() + given_, n);
            given_ += n;
            error.clear();
            return n;
        }
        if (ended_) {
            error = error_;
            return 0;
        }
        return source_.read(buffer, size, error);
    }

    std::optional<std::uint64_t> expectedSize() const override { return source_.expectedSize(); }

private:
    ByteSource& source_;
    std::vector<std::uint8_t> head_;
    std::size_t given_ = 0;
    bool ended_ = false;
    std::error_code error_;
};

// A text log is gone over twice, reading its bytes and then decoding its
// lines; the monitor sees the two passes as the two halves of the file, so
// that the progress it shows rises steadily from start to end.
class HalfPassMonitor : public ReadMonitor {
public:
    HalfPassMonitor(ReadMonitor* outer, std::optional<std::uint64_t> fileSize, int half)
        : outer_(outer), fileSize_(fileSize), half_(half)
    {
    }
    bool KeepReading(std::uint64_t done, std::optional<std::uint64_t> total) override
    {
        if (!outer_)
            return true;
        if (!fileSize_ || !total || *total == 0)
            return outer_->KeepReading(done, fileSize_);
        const double share = std::min(1.0, static_cast<double>(done) / static_cast<double>(*total));
        const double size = static_cast<double>(*fileSize_);
        return outer_->KeepReading(static_cast<std::uint64_t>(size * (half_ + share) / 2), fileSize_);
    }

private:
    ReadMonitor* outer_;
    std::optional<std::uint64_t> fileSize_;
    int half_;
};

// All of a source's bytes.
ReadResult ReadAll(ByteSource& source, std::string& text, ReadMonitor& monitor)
{
    if (const std::optional<std::uint64_t> expected = source.expectedSize())
        text.reserve(static_cast<std::size_t>(*expected));
    return ReadPieces(source, &monitor, [&](const std::uint8_t* data, std::size_t size) {
        text.append(reinterpret_cast<const char*>(data), size);
    });
}

// Asks the decoding half's monitor now and then, and notes a stop.
KeepDecoding AskWhileDecoding(HalfPassMonitor& decoding, bool& stopped)
{
    return [&decoding, &stopped](std::size_t done, std::size_t total) {
        stopped = !decoding.KeepReading(done, total);
        return !stopped;
    };
}

ReadResult ReadFrameExportLog(TelemetryState& state, ByteSource& source, DecodeTargets targets, ReadMonitor* monitor,
                              std::string* skippedNote)
{
    const std::optional<std::uint64_t> fileSize = source.expectedSize();
    HalfPassMonitor reading(monitor, fileSize, 0);
    HalfPassMonitor decoding(monitor, fileSize, 1);

    std::string text;
    const ReadResult read = ReadAll(source, text, reading);
    if (read.end == ReadEnd::Stopped)
        return read;
    if (read.end == ReadEnd::ReadFailed)
        text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);  // the cut line is left out

    bool stopped = false;
    const SkippedInput skipped = ReadFrameExport(state, text, targets, AskWhileDecoding(decoding, stopped));
    if (stopped)
        return {ReadEnd::Stopped, {}};
    if (skippedNote)
        *skippedNote = SkippedNote(state.SourceName, skipped);
    return read;
}

// An answer is taken item by item as its bytes arrive; only its items are
// kept until they are decoded.
ReadResult ReadAnswerLog(TelemetryState& state, ByteSource& source, DecodeTargets targets, ReadMonitor* monitor,
                         std::string* skippedNote)
{
    const std::optional<std::uint64_t> fileSize = source.expectedSize();
    HalfPassMonitor reading(monitor, fileSize, 0);
    HalfPassMonitor decoding(monitor, fileSize, 1);

    NetworkAnswerReader answer;
    const ReadResult read = ReadPieces(source, &reading, [&](const std::uint8_t* data, std::size_t size) {
        answer.feed({reinterpret_cast<const char*>(data), size});
    });
    if (read.end == ReadEnd::Stopped)
        return read;
    // After a failed read the items whole before it are read; the failure,
    // not an early end of the answer, is what is reported.
    if (read)
        answer.finish();

    bool stopped = false;
    answer.decode(state, targets, AskWhileDecoding(decoding, stopped));
    if (stopped)
        return {ReadEnd::Stopped, {}};
    if (skippedNote)
        *skippedNote = AnswerNote(state.SourceName, answer.outcome());
    return read;
}

}  // namespace

std::string FileNameOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

LogForm DetectLogForm(std::string_view head)
{
    if (LooksLikeNetworkAnswer(head))
        return LogForm::NetworkAnswer;
    if (LooksLikeFrameExport(head))
        return LogForm::FrameExport;
    return LogForm::Kiss;
}

std::string SkippedNote(std::string_view fileName, const SkippedInput& skipped)
{
    if (skipped.count == 0)
        return {};
    std::string note(fileName);
    note += ": ";
    if (skipped.firstLine > 0)
        note += Plural(skipped.count, "line", "lines") + " skipped, first at line " + std::to_string(skipped.firstLine);
    else
        note += Plural(skipped.count, "item", "items") + " skipped";
    return note;
}

std::string AnswerNote(std::string_view fileName, const AnswerRead& read)
{
    std::string note = SkippedNote(fileName, read.skipped);
    if (!read.endsEarly)
        return note;
    note += note.empty() ? std::string(fileName) + ": " : std::string(", ");
    return note + "ends early after " + Plural(read.items, "item", "items");
}

ReadResult ReadLog(TelemetryState& state, ByteSource& source, DecodeTargets targets, ReadMonitor* monitor,
                   std::string* skippedNote)
{
    if (skippedNote)
        skippedNote->clear();
    state.ObserverText.clear();
    LookAheadSource lookAhead(source);
    const LogForm form = DetectLogForm(lookAhead.head());
    switch (form) {
    case LogForm::FrameExport:
        return ReadFrameExportLog(state, lookAhead, targets, monitor, skippedNote);
    case LogForm::NetworkAnswer:
        return ReadAnswerLog(state, lookAhead, targets, monitor, skippedNote);
    case LogForm::Kiss:
        break;
    }
    return ReadKiss(state, lookAhead, targets, monitor);
}

InputStart FileInputStart(const std::string& path, std::int32_t firstRecord)
{
    InputStart input;
    input.path = path;
    input.name = FileNameOf(path);
    input.firstRecord = firstRecord;
    std::error_code error;
    if (path == "-" || !std::filesystem::is_regular_file(path, error)) {
        input.times = ReceiveTimes::FromArrival;
        return input;
    }
    std::ifstream in(path, std::ios::binary);
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    input.ownRecording = DetectLogForm(head) == LogForm::Kiss;
    return input;
}

ReadResult ReadLogFile(TelemetryState& state, const std::string& path, DecodeTargets targets, FileKinds kinds,
                       ReadMonitor* monitor, std::string* skippedNote)
{
    if (skippedNote)
        skippedNote->clear();
    return ReadFileWithWindowSteps(path, kinds, targets.window(), [&](ByteSource& file) {
        state.SourceName = FileNameOf(path);
        return ReadLog(state, file, targets, monitor, skippedNote);
    });
}

}  // namespace norvane
