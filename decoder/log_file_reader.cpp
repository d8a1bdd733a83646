#include "log_file_reader.h"

#include <algorithm>
#include <cstring>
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

// Bytes already in memory, for a file that turned out to be KISS after all.
class TextSource : public ByteSource {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    std::size_t read(std::uint8_t* buffer, std::size_t size, std::error_code& error) override
    {
        const std::size_t n = std::min(size, text_.size());
        std::memcpy(buffer, text_.data(), n);
        text_.remove_prefix(n);
        error.clear();
        return n;
    }
    std::optional<std::uint64_t> expectedSize() const override { return text_.size(); }

private:
    std::string_view text_;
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

ReadResult ReadTextLog(TelemetryState& state, ByteSource& source, LogForm form, WindowOps& window,
                       ReadMonitor* monitor, std::string* skippedNote)
{
    const std::optional<std::uint64_t> fileSize = source.expectedSize();
    HalfPassMonitor reading(monitor, fileSize, 0);
    HalfPassMonitor decoding(monitor, fileSize, 1);

    std::string text;
    const ReadResult read = ReadAll(source, text, reading);
    if (read.end == ReadEnd::Stopped || (read.end == ReadEnd::ReadFailed && form == LogForm::NetworkAnswer))
        return read;
    if (read.end == ReadEnd::ReadFailed)
        text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);  // the cut line is left out

    bool stopped = false;
    const KeepDecoding keepDecoding = [&](std::size_t done, std::size_t total) {
        stopped = !decoding.KeepReading(done, total);
        return !stopped;
    };
    std::optional<SkippedInput> skipped;
    if (form == LogForm::FrameExport) {
        skipped = ReadFrameExport(state, text, window, keepDecoding);
    } else {
        skipped = ReadNetworkAnswer(state, text, window, keepDecoding);
        // Not JSON after all: read as KISS, as any other file.
        if (!skipped) {
            TextSource bytes(text);
            return ReadKiss(state, bytes, window, &decoding);
        }
    }
    if (stopped)
        return {ReadEnd::Stopped, {}};
    if (skippedNote)
        *skippedNote = SkippedNote(state.SourceName, *skipped);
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

ReadResult ReadLog(TelemetryState& state, ByteSource& source, WindowOps& window, ReadMonitor* monitor,
                   std::string* skippedNote)
{
    if (skippedNote)
        skippedNote->clear();
    state.ObserverText.clear();
    LookAheadSource lookAhead(source);
    const LogForm form = DetectLogForm(lookAhead.head());
    if (form == LogForm::Kiss)
        return ReadKiss(state, lookAhead, window, monitor);
    return ReadTextLog(state, lookAhead, form, window, monitor, skippedNote);
}

ReadResult ReadLogFile(TelemetryState& state, const std::string& path, WindowOps& window, FileKinds kinds,
                       ReadMonitor* monitor, std::string* skippedNote)
{
    if (skippedNote)
        skippedNote->clear();
    return ReadFileWithWindowSteps(path, kinds, window, [&](ByteSource& file) {
        state.SourceName = FileNameOf(path);
        return ReadLog(state, file, window, monitor, skippedNote);
    });
}

}  // namespace norvane
