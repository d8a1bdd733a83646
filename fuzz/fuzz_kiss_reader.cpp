// Feeds arbitrary bytes through the KISS frame splitter, the frame processing
// and the beacon decoder, once from memory in pieces and once from a file
// through ReadKissFile, and checks that both roads agree with a plain
// reference split and with each other.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decoder/beacon_decoder.h"
#include "decoder/field_table.h"
#include "decoder/kiss_reader.h"
#include "decoder/number_text.h"

namespace {

using namespace norvane;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

bool IsUpperHex(const std::string& text)
{
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

// Checks every call that the core makes of the window.
class CheckingWindow : public WindowOps {
public:
    void SetBusyPointer() override
    {
        Check(!busy, "busy pointer set twice");
        busy = true;
    }
    void SetNormalPointer() override
    {
        Check(busy, "normal pointer without busy pointer");
        busy = false;
    }
    void AddFrameLogLine(const std::string& line) override
    {
        Check(line.size() == 6 + 114 && line.compare(0, 6, "058 | ") == 0, "frame log line shape");
        Check(IsUpperHex(line.substr(6)), "frame log line holds upper-case hex only");
        ++logLines;
    }
    void SetPacketTitle(const std::string& title) override
    {
        Check(title == "COM Health / Diagnostics", "packet title");
        ++titles;
    }
    void SelectField(int field) override
    {
        Check(field == 3 && !busy, "field 3 selected after the normal pointer");
        ++selects;
    }
    void RefreshNavigator() override
    {
        Check(selects > refreshes, "navigator refreshed after the field selection");
        ++refreshes;
    }
    void ShowInformation(const std::string&) override { ++messages; }

    bool busy = false;
    int logLines = 0;
    int titles = 0;
    int selects = 0;
    int refreshes = 0;
    int messages = 0;
};

struct Frame {
    std::vector<std::uint8_t> kept;
    std::size_t length;
};

// The framing rule written as plainly as possible: cut at every FEND, drop
// what comes before the first one and every empty piece, de-escape each piece.
std::vector<std::vector<std::uint8_t>> ReferenceFrames(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::vector<std::uint8_t>> pieces;
    const std::uint8_t* end = data + size;
    const std::uint8_t* p = static_cast<const std::uint8_t*>(std::memchr(data, kFend, size));
    while (p) {
        const std::uint8_t* start = p + 1;
        p = static_cast<const std::uint8_t*>(std::memchr(start, kFend, static_cast<std::size_t>(end - start)));
        const std::uint8_t* stop = p ? p : end;
        if (stop > start)
            pieces.emplace_back(start, stop);
    }
    std::vector<std::vector<std::uint8_t>> frames;
    for (const auto& piece : pieces) {
        std::vector<std::uint8_t> frame;
        for (std::size_t i = 0; i < piece.size(); ++i) {
            if (piece[i] == kFesc && i + 1 < piece.size() && piece[i + 1] == kTfend) {
                frame.push_back(kFend);
                ++i;
            } else if (piece[i] == kFesc && i + 1 < piece.size() && piece[i + 1] == kTfesc) {
                frame.push_back(kFesc);
                ++i;
            } else {
                frame.push_back(piece[i]);
            }
        }
        frames.push_back(std::move(frame));
    }
    return frames;
}

bool SameRecords(const TelemetryState& a, const TelemetryState& b)
{
    if (a.RecordCount != b.RecordCount)
        return false;
    for (std::int32_t n = 1; n <= a.RecordCount; ++n) {
        const TelemetryRecord& x = a.record(n);
        const TelemetryRecord& y = b.record(n);
        if (std::memcmp(x.Values.data(), y.Values.data(), sizeof x.Values) != 0 || x.LinkPath != y.LinkPath ||
            x.RxTime != y.RxTime)
            return false;
    }
    return true;
}

const std::string& ScratchPath()
{
    static const std::string path = "/tmp/norvane-fuzz-" + std::to_string(getpid()) + ".kss";
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Road 1: in memory, fed in pieces whose size the input chooses, so that
    // escape pairs and FENDs fall across piece boundaries.
    TelemetryState memory;
    CheckingWindow memoryWindow;
    InitFieldTable(memory, memoryWindow);
    std::vector<Frame> frames;
    KissFrameSplitter splitter;
    auto onFrame = [&](const std::uint8_t* kept, std::size_t keptSize, std::size_t length) {
        Check(keptSize == (length < kMaxFrameKept ? length : kMaxFrameKept), "kept size");
        frames.push_back({std::vector<std::uint8_t>(kept, kept + keptSize), length});
        const std::int32_t before = memory.RecordCount;
        const int linesBefore = memoryWindow.logLines;
        ProcessFrame(memory, kept, keptSize, length, memoryWindow);
        const bool beacon = length == 58 && kept[17] == 3;
        Check(memory.RecordCount == before + (beacon ? 1 : 0), "one record per beacon frame");
        Check(memoryWindow.logLines == linesBefore + (beacon ? 1 : 0), "one log line per beacon frame");
        Check(memory.FrameHex.size() == 2 * (keptSize - 1) && IsUpperHex(memory.FrameHex), "FrameHex");
        if (length <= 32767)
            Check(static_cast<std::size_t>(memory.FrameLength) == length, "FrameLength");
    };
    const std::size_t step = size > 0 ? data[0] % 23 + 1 : 1;
    for (std::size_t offset = 0; offset < size; offset += step)
        splitter.feed(data + offset, size - offset < step ? size - offset : step, onFrame);
    splitter.finish(onFrame);
    Check(memoryWindow.messages == 0, "no message box while decoding");
    Check(memoryWindow.titles == memory.RecordCount, "packet title once per beacon");

    const auto reference = ReferenceFrames(data, size);
    Check(frames.size() == reference.size(), "frame count matches the reference split");
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto& want = reference[i];
        Check(frames[i].length == want.size(), "frame length matches the reference");
        Check(std::equal(frames[i].kept.begin(), frames[i].kept.end(), want.begin()), "frame bytes match");
    }

    for (std::int32_t n = 1; n <= memory.RecordCount; ++n) {
        const TelemetryRecord& record = memory.record(n);
        Check(record.Values[0] == 3, "COM identifier");
        Check(record.LinkPath.size() == 16 && record.RxTime.size() <= 19, "record texts");
        for (double v : record.Values)
            Check(!NumberText(v, '.').empty(), "number text");
    }

    // Road 2: the same bytes from a file.
    std::FILE* f = std::fopen(ScratchPath().c_str(), "wb");
    Check(f != nullptr, "scratch file");
    Check(std::fwrite(data, 1, size, f) == size && std::fclose(f) == 0, "scratch file written");
    TelemetryState file;
    CheckingWindow fileWindow;
    InitFieldTable(file, fileWindow);
    Check(ReadKissFile(file, ScratchPath(), fileWindow).end == ReadEnd::Complete, "scratch file read");
    Check(!fileWindow.busy && fileWindow.selects == 1 && fileWindow.refreshes == 1, "window calls after a file");
    Check(SameRecords(memory, file), "file and memory give the same records");
    Check(memory.StampText == file.StampText && memory.FrameHex == file.FrameHex &&
              memory.FrameLength == file.FrameLength && memory.FrameBytes == file.FrameBytes,
          "file and memory leave the same frame state");

    // The general assembler with a range taken from the input.
    if (size >= 2) {
        CheckingWindow window;
        const auto first = static_cast<std::int32_t>(static_cast<std::int8_t>(data[0]));
        const auto last = static_cast<std::int32_t>(static_cast<std::int8_t>(data[1]));
        const double v = BytesToNumber({data, size}, first, last, data[0] & 1, window);
        const std::int64_t end = last < 1 ? static_cast<std::int64_t>(size) : last;
        const bool refused = first > end || first < 0;
        Check(window.messages == (refused ? 1 : 0), "message only for a refused range");
        if (refused)
            Check(v == -1, "refused range gives -1");
    }
    // The number text of an arbitrary double taken from the input's last bytes.
    if (size >= 8) {
        double value;
        std::memcpy(&value, data + size - 8, sizeof value);
        if (std::isfinite(value)) {
            const std::string text = NumberText(value, '.');
            Check(text.find_first_not_of("-0123456789.") == std::string::npos, "number text characters");
            Check(text.back() != '.' && (text.find('.') == std::string::npos || text.back() != '0'),
                  "number text drops trailing zeros");
            const double back = std::strtod(text.c_str(), nullptr);
            Check(std::fabs(back - value) <= std::fabs(value) * 1e-14, "number text keeps 15 significant digits");
            std::string comma = text;
            std::replace(comma.begin(), comma.end(), '.', ',');
            Check(NumberText(value, ',') == comma, "number text with a comma");
        }
    }
    return 0;
}
