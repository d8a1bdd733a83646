// Feeds arbitrary bytes through the KISS frame splitter, the frame processing
// and the beacon decoder, once from memory in pieces and once from a file
// through ReadKissFile, and checks that both roads agree with a plain
// reference split and with each other, and that binary stamp frames set the
// receive time as a plain reference computes it. The same bytes go through
// the readers of frame exports and saved answers (the answer in pieces, cut
// short or with bytes that are not UTF-8 as the input has it), checked
// against plain references of their rules, and through ReadLogFile from a
// file, which must give what the reader of the detected form gives in memory;
// with each beacon counted once it must give the plain load's records less
// their later copies.
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "decoder/beacon_decoder.h"
#include "decoder/field_table.h"
#include "decoder/frame_export_reader.h"
#include "decoder/kiss_reader.h"
#include "decoder/log_file_reader.h"
#include "decoder/network_answer_reader.h"
#include "decoder/number_text.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace norvane;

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
    void AddFrameLogLine(int frameLength, const std::string& frameHex) override
    {
        const std::string line = FrameLogLine(frameLength, frameHex);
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
            x.RxTime != y.RxTime || x.AuxText != y.AuxText)
            return false;
    }
    return true;
}

// "YYYY-MM-DD hh:mm:ss" of a time in seconds, by the C library.
std::string GmTimeText(std::int64_t seconds)
{
    const time_t t = static_cast<time_t>(seconds);
    struct tm parts {};
    Check(gmtime_r(&t, &parts) != nullptr, "gmtime_r");
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// A 0x09 frame of exactly 9 bytes, read as its big-endian milliseconds; the
// empty text (time unknown) when they lie beyond the years a stamp's four
// digits can show.
bool ReferenceBinaryStamp(const std::vector<std::uint8_t>& frame, std::string& text)
{
    if (frame.size() != 9 || frame[0] != 0x09)
        return false;
    std::uint64_t milliseconds = 0;
    for (std::size_t i = 1; i < 9; ++i)
        milliseconds = milliseconds << 8 | frame[i];
    struct tm last {};
    last.tm_year = 9999 - 1900;
    last.tm_mon = 11;
    last.tm_mday = 31;
    last.tm_hour = 23;
    last.tm_min = 59;
    last.tm_sec = 59;
    if (milliseconds > static_cast<std::uint64_t>(timegm(&last)) * 1000 + 999) {
        text.clear();
        return true;
    }
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03u", static_cast<unsigned>(milliseconds % 1000));
    text = GmTimeText(static_cast<std::int64_t>(milliseconds / 1000)) + fraction;
    return true;
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Seconds of "YYYY-MM-DD?hh:mm:ss" when it names a real moment: the C library
// normalises 30 February to 2 March, so a date is real when it survives the
// round trip unchanged.
bool ReferenceDateTime(std::string_view text, char separator, std::int64_t& seconds)
{
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != separator || text[13] != ':' ||
        text[16] != ':')
        return false;
    const auto field = [&](std::size_t from, std::size_t count) { return text.substr(from, count); };
    for (auto [from, count] : {std::pair{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}})
        if (!AllDigits(field(from, count)))
            return false;
    const auto number = [&](std::size_t from, std::size_t count) { return std::stoi(std::string(field(from, count))); };
    struct tm parts {};
    parts.tm_year = number(0, 4) - 1900;
    parts.tm_mon = number(5, 2) - 1;
    parts.tm_mday = number(8, 2);
    parts.tm_hour = number(11, 2);
    parts.tm_min = number(14, 2);
    parts.tm_sec = number(17, 2);
    if (parts.tm_sec > 59)
        return false;  // a leap second is no time of its own here
    seconds = timegm(&parts);
    std::string back = GmTimeText(seconds);
    back[10] = separator;
    return back == text;
}

bool ReferenceHex(std::string_view hex, std::vector<std::uint8_t>& bytes)
{
    if (hex.empty() || hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value;
        const std::string pair(hex.substr(i, 2));
        if (!std::isxdigit(static_cast<unsigned char>(pair[0])) || !std::isxdigit(static_cast<unsigned char>(pair[1])) ||
            std::sscanf(pair.c_str(), "%2x", &value) != 1)
            return false;
        bytes.push_back(static_cast<std::uint8_t>(value));
    }
    return true;
}

// Whether the frame bytes after the command byte make a COM beacon.
bool IsBeaconPayload(const std::vector<std::uint8_t>& bytes) { return bytes.size() == 57 && bytes[16] == 3; }

struct ExportReference {
    std::size_t skipped = 0;
    std::size_t firstSkipped = 0;
    std::vector<std::pair<std::int64_t, std::size_t>> beacons;  // time, line: sorted, the receive times in order
};

// The export's rules, plainly: lines end in LF, a CR before it is dropped,
// blank lines are allowed, every other line is time "|" hex or is skipped.
ExportReference ReferenceExport(std::string_view text)
{
    ExportReference out;
    std::size_t number = 0;
    std::vector<std::uint8_t> bytes;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty())
            continue;
        std::int64_t seconds = 0;
        const bool good = line.size() > 20 && line[19] == '|' && ReferenceDateTime(line.substr(0, 19), ' ', seconds) &&
                          ReferenceHex(line.substr(20), bytes);
        if (!good) {
            if (out.skipped++ == 0)
                out.firstSkipped = number;
        } else if (IsBeaconPayload(bytes)) {
            out.beacons.emplace_back(seconds, number);
        }
    }
    std::stable_sort(out.beacons.begin(), out.beacons.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return out;
}

void CheckExport(const std::string& text, const TelemetryState& state, const SkippedInput& skipped)
{
    const ExportReference want = ReferenceExport(text);
    Check(skipped.count == want.skipped, "export: skipped lines counted as the reference counts them");
    Check(skipped.firstLine == want.firstSkipped, "export: first skipped line");
    Check(static_cast<std::size_t>(state.RecordCount) == want.beacons.size(), "export: one record per beacon line");
    for (std::size_t i = 0; i < want.beacons.size(); ++i)
        Check(state.record(static_cast<std::int32_t>(i + 1)).RxTime == GmTimeText(want.beacons[i].first),
              "export: beacons oldest first, each with its line's time");
}

// The bytes of `text` with every one that is not part of well-formed UTF-8
// made a "?", so that a plain JSON reader takes its strings as the answer
// reader does, which keeps such strings with the bad bytes replaced. A NUL,
// which the plain reader takes for the end of its input, becomes another
// control character, as wrong as a NUL anywhere in JSON.
std::string PlainJsonText(std::string_view text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<std::uint8_t>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
        std::uint32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool good = length > 0 && i + length <= text.size();
        for (std::size_t k = 1; good && k < length; ++k) {
            const auto next = static_cast<std::uint8_t>(text[i + k]);
            good = next >> 6 == 2;
            code = code << 6 | (next & 0x3F);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        good = good && code >= least[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
        out += !good ? std::string_view("?") : lead == 0 ? std::string_view("\x01") : text.substr(i, length);
        i += good ? length : 1;
    }
    return out;
}

// The items of an answer as a plain JSON reader sees them, up to the first
// place where the text stops being JSON.
class PlainAnswerItems : public nlohmann::json_sax<nlohmann::json> {
public:
    std::vector<nlohmann::json> items;  // every item complete
    std::size_t delimited = 0;          // of them, those followed by a comma or the closing bracket
    bool closed = false;                // the closing bracket of the array was met
    bool ok = true;                     // no error

    bool null() override { return scalar(nullptr); }
    bool boolean(bool value) override { return scalar(value); }
    bool number_integer(number_integer_t value) override { return scalar(value); }
    bool number_unsigned(number_unsigned_t value) override { return scalar(value); }
    bool number_float(number_float_t value, const string_t&) override { return scalar(value); }
    bool string(string_t& value) override { return scalar(value); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override { return open(nlohmann::json::object()); }
    bool start_array(std::size_t) override { return open(nlohmann::json::array()); }
    bool key(string_t& key) override
    {
        keys_.push_back(key);
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override
    {
        ok = false;
        return false;
    }

private:
    bool scalar(nlohmann::json value)
    {
        if (open_.empty())
            return false;  // no array
        if (open_.size() == 1)
            delimited = items.size();
        place(std::move(value));
        return true;
    }
    bool open(nlohmann::json container)
    {
        if (open_.empty() && !container.is_array())
            return false;
        if (open_.size() == 1)
            delimited = items.size();
        open_.push_back(std::move(container));
        return true;
    }
    bool close()
    {
        nlohmann::json done = std::move(open_.back());
        open_.pop_back();
        if (open_.empty()) {
            closed = true;
            delimited = items.size();
        } else {
            place(std::move(done));
        }
        return true;
    }
    void place(nlohmann::json value)
    {
        if (open_.size() == 1) {
            items.push_back(std::move(value));
        } else if (open_.back().is_object()) {
            open_.back()[keys_.back()] = std::move(value);
            keys_.pop_back();
        } else {
            open_.back().push_back(std::move(value));
        }
    }

    std::vector<nlohmann::json> open_;
    std::vector<std::string> keys_;
};

// Whether a plain JSON reader takes the text (past a byte-order mark, and
// with its bytes that are not UTF-8 made good) as one array.
bool WellFormedAnswer(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || text[start] != '[')
        return false;
    PlainAnswerItems plain;
    nlohmann::json::sax_parse(PlainJsonText(text), &plain);
    return plain.ok;
}

// What any reading of an answer must give. Where a plain JSON reader takes
// the whole array, or the text is a well-formed answer cut short
// (`cutOfAnAnswer`): every item complete is counted, the plainly good ones
// (an object whose frame is hex and whose time is "YYYY-MM-DDThh:mm:ssZ", a
// real moment) are read, and the items without a frame and time text are
// skipped; an early end is said exactly when the array is not closed. Where
// the text breaks off otherwise, at least the items before the break are
// counted and read so. The receive times never go back.
void CheckAnswer(std::string_view text, const TelemetryState& state, const AnswerRead& read, bool cutOfAnAnswer)
{
    std::string_view body = text;
    if (body.substr(0, 3) == "\xEF\xBB\xBF")
        body.remove_prefix(3);
    const std::size_t start = body.find_first_not_of(" \t\r\n");
    if (start == std::string_view::npos || body[start] != '[') {
        Check(read.items == 0 && read.endsEarly && state.RecordCount == 0, "answer: no array, no items");
        return;
    }
    PlainAnswerItems plain;
    nlohmann::json::sax_parse(PlainJsonText(body), &plain);
    const bool whole = plain.ok || plain.closed || cutOfAnAnswer;
    const std::size_t counted = whole ? plain.items.size() : plain.delimited;
    if (whole) {
        Check(read.items == counted, "answer: every complete item is counted");
        Check(read.endsEarly == !plain.closed, "answer: an early end is said exactly when the array is not closed");
    } else {
        Check(read.items >= counted, "answer: the items before a break are counted");
    }
    std::size_t surelyGood = 0, maybeGood = 0, surelyBeacons = 0, maybeBeacons = 0;
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < counted; ++i) {
        const nlohmann::json& item = plain.items[i];
        if (!item.is_object() || !item.contains("frame") || !item["frame"].is_string() || !item.contains("timestamp") ||
            !item["timestamp"].is_string() || !ReferenceHex(item["frame"].get<std::string>(), bytes))
            continue;
        const std::string time = item["timestamp"].get<std::string>();
        std::int64_t seconds;
        const bool sure = time.size() == 20 && time.back() == 'Z' && ReferenceDateTime(time.substr(0, 19), 'T', seconds);
        ++maybeGood;
        surelyGood += sure;
        maybeBeacons += IsBeaconPayload(bytes);
        surelyBeacons += sure && IsBeaconPayload(bytes);
    }
    Check(read.skipped.firstLine == 0, "answer: items have no line numbers");
    const auto records = static_cast<std::size_t>(state.RecordCount);
    Check(read.skipped.count >= counted - maybeGood, "answer: the items plainly bad are skipped");
    Check(records >= surelyBeacons, "answer: the items plainly good are read");
    if (whole) {
        Check(read.skipped.count <= counted - surelyGood, "answer: only bad items are skipped");
        Check(records <= maybeBeacons, "answer: one record per good beacon item");
    }
    for (std::int32_t n = 2; n <= state.RecordCount; ++n)
        Check(state.record(n - 1).RxTime.view() <= state.record(n).RxTime.view(), "answer: oldest first");
}

// The plain load's records with every later copy of equal values left out,
// in order, and each kept record heard as often as its values occur.
void CheckCountedOnce(const TelemetryState& plain, const TelemetryState& once)
{
    std::vector<std::int32_t> kept;
    std::vector<std::size_t> heard;
    for (std::int32_t n = 1; n <= plain.RecordCount; ++n) {
        const auto same = [&](std::int32_t k) {
            return std::memcmp(plain.record(k).Values.data(), plain.record(n).Values.data(),
                               sizeof plain.record(n).Values) == 0;
        };
        const auto at = std::find_if(kept.begin(), kept.end(), same);
        if (at == kept.end()) {
            kept.push_back(n);
            heard.push_back(1);
        } else {
            ++heard[static_cast<std::size_t>(at - kept.begin())];
        }
    }
    Check(static_cast<std::size_t>(once.RecordCount) == kept.size(), "counted once: one record per distinct beacon");
    for (std::size_t i = 0; i < kept.size(); ++i) {
        const auto n = static_cast<std::int32_t>(i + 1);
        const TelemetryRecord& got = once.record(n);
        const TelemetryRecord& want = plain.record(kept[i]);
        Check(std::memcmp(got.Values.data(), want.Values.data(), sizeof got.Values) == 0 && got.RxTime == want.RxTime,
              "counted once: the first copy is kept");
        Check(once.Copies.HeardBy(n).size() == heard[i], "counted once: every copy is heard");
    }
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
        const std::string stampBefore = memory.StampText;
        ProcessFrame(memory, kept, keptSize, length, memoryWindow);
        const bool beacon = length == 58 && kept[17] == 3;
        std::string binaryStamp;
        if (ReferenceBinaryStamp(frames.back().kept, binaryStamp))
            Check(memory.StampText == binaryStamp, "a binary stamp frame sets the receive time");
        else if (!IsTimeStampText(kept + 1, keptSize - 1))
            Check(memory.StampText == stampBefore, "a frame that is no stamp leaves the receive time");
        if (beacon)
            Check(memory.record(memory.RecordCount).RxTime == std::string_view(memory.StampText).substr(0, 19),
                  "a beacon takes the last stamp's time");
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

    // The same bytes as a frame export and as a saved answer, in memory.
    const std::string text(reinterpret_cast<const char*>(data), size);
    TelemetryState exported;
    CheckingWindow exportWindow;
    InitFieldTable(exported, exportWindow);
    const SkippedInput exportSkipped = ReadFrameExport(exported, text, exportWindow);
    CheckExport(text, exported, exportSkipped);

    // The answer in pieces whose size the input chooses, so that items,
    // strings, escapes and cuts fall across piece boundaries.
    TelemetryState answered;
    CheckingWindow answerWindow;
    InitFieldTable(answered, answerWindow);
    NetworkAnswerReader answer;
    for (std::size_t offset = 0; offset < size; offset += step)
        answer.feed(std::string_view(text).substr(offset, step));
    answer.finish();
    answer.decode(answered, answerWindow);
    const AnswerRead& answerRead = answer.outcome();
    CheckAnswer(text, answered, answerRead, false);
    // A well-formed answer cut short: at a place the input chooses, and just
    // after bytes that can end a value, where an item may be whole though no
    // comma follows it yet (a dozen of them, spread over the text, so that
    // the fuzzing keeps its pace).
    if (WellFormedAnswer(text) && size > 2) {
        std::vector<std::size_t> ends;
        for (std::size_t at = 1; at < size; ++at)
            if (std::string_view("}]\"el0123456789").find(text[at - 1]) != std::string_view::npos)
                ends.push_back(at);
        std::vector<std::size_t> cuts{(data[size - 1] * 256u + data[size - 2]) % size};
        const std::size_t stride = ends.size() / 12 + 1;
        for (std::size_t i = data[0] % stride; i < ends.size(); i += stride)
            cuts.push_back(ends[i]);
        for (std::size_t cut : cuts) {
            TelemetryState cutState;
            WindowOps cutWindow;
            InitFieldTable(cutState, cutWindow);
            const std::string_view cutText = std::string_view(text).substr(0, cut);
            CheckAnswer(cutText, cutState, ReadNetworkAnswer(cutState, cutText, cutWindow), true);
        }
    }

    // The file through ReadLogFile: what the detected form's reader gives.
    const LogForm form = DetectLogForm(std::string_view(text).substr(0, 4096));
    const TelemetryState& expected = form == LogForm::FrameExport     ? exported
                                     : form == LogForm::NetworkAnswer ? answered
                                                                      : memory;
    TelemetryState logFile;
    CheckingWindow logWindow;
    InitFieldTable(logFile, logWindow);
    std::string note;
    Check(ReadLogFile(logFile, ScratchPath(), logWindow, FileKinds::RegularOnly, nullptr, &note).end ==
              ReadEnd::Complete,
          "scratch file read as a log");
    Check(!logWindow.busy && logWindow.selects == 1 && logWindow.refreshes == 1, "window calls after a log file");
    Check(SameRecords(expected, logFile), "a log file gives what its form's reader gives");
    const std::string wantedNote = form == LogForm::FrameExport     ? SkippedNote(logFile.SourceName, exportSkipped)
                                   : form == LogForm::NetworkAnswer ? AnswerNote(logFile.SourceName, answerRead)
                                                                    : std::string();
    Check(note == wantedNote, "a log file's note is what its form's reader gives");
    const bool somethingToSay = form == LogForm::FrameExport     ? exportSkipped.count > 0
                                : form == LogForm::NetworkAnswer ? answerRead.skipped.count > 0 || answerRead.endsEarly
                                                                 : false;
    Check(note.empty() != somethingToSay, "a note exactly when something was skipped or the answer ends early");

    // Counting each beacon once.
    TelemetryState once;
    once.CountEachBeaconOnce = true;
    CheckingWindow onceWindow;
    InitFieldTable(once, onceWindow);
    Check(ReadLogFile(once, ScratchPath(), onceWindow).end == ReadEnd::Complete, "scratch file read once more");
    CheckCountedOnce(logFile, once);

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
