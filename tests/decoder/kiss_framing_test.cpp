// Cutting a byte stream into KISS frames and undoing the escapes.
#include <gtest/gtest.h>

#include "decoder/telemetry_state.h"
#include "log_fixtures.h"

namespace norvane::testing {
namespace {

// One frame as the splitter hands it over: the bytes it kept and the full de-escaped length.
// Length exceeds the kept size only for frames over kMaxFrameKept.
struct SplitFrame {
    Bytes bytes;
    std::size_t length;
};

// Feeds `log` to a splitter in pieces of `piece` bytes and collects its frames.
std::vector<SplitFrame> Split(const Bytes& log, std::size_t piece = 1 << 20)
{
    std::vector<SplitFrame> frames;
    KissFrameSplitter splitter;
    // The splitter calls back with a pointer to the kept bytes, their count, and the frame's full
    // length.
    auto collect = [&](const std::uint8_t* kept, std::size_t keptSize, std::size_t length) {
        frames.push_back({Bytes(kept, kept + keptSize), length});
    };
    // The last piece may be shorter than piece bytes.
    for (std::size_t at = 0; at < log.size(); at += piece)
        splitter.feed(log.data() + at, std::min(piece, log.size() - at), collect);
    // finish hands over a frame still open at the end of the stream. Without it, "no closing FEND"
    // would give no frame.
    splitter.finish(collect);
    return frames;
}

std::vector<Bytes> FrameBytesOf(const std::vector<SplitFrame>& frames)
{
    std::vector<Bytes> out;
    for (const auto& f : frames) {
        // For every frame in these tests the whole frame is kept, so length must equal the kept
        // size.
        EXPECT_EQ(f.length, f.bytes.size());
        out.push_back(f.bytes);
    }
    return out;
}

// The KISS special bytes: C0 is FEND, DB is FESC, and DB DC and DB DD stand for C0 and DB inside a
// frame.
constexpr std::uint8_t C0 = 0xC0, DB = 0xDB, DC = 0xDC, DD = 0xDD;
const Bytes A{0x41, 0x42};
const Bytes B{0x43};

struct FramingCase {
    const char* name;
    Bytes log;
    std::vector<Bytes> frames;
};

// gtest calls PrintTo to show a failing parameter, so only the case name is printed and not the
// raw bytes.
void PrintTo(const FramingCase& c, std::ostream* out) { *out << c.name; }

class Framing : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framing, EveryFendEndsOneFrameAndStartsTheNext)
{
    const FramingCase& c = GetParam();
    EXPECT_EQ(FrameBytesOf(Split(c.log)), c.frames) << c.name;
    // Where the stream is cut into reads must not matter, even inside an
    // escape pair.
    for (std::size_t piece : {1u, 2u, 3u})
        EXPECT_EQ(FrameBytesOf(Split(c.log, piece)), c.frames) << c.name << ", fed " << piece << " bytes at a time";
}

// The expected frames show the rules. An empty frame between two FENDs is dropped, bytes before
// the first FEND are dropped, and bytes after the last FEND still make a frame. A FEND ends any
// pending escape, so in "escape across the frame end" the DB stays in the first frame and DC
// starts the second.
INSTANTIATE_TEST_SUITE_P(
    Cases, Framing,
    ::testing::Values(
        FramingCase{"own FENDs: C0 A C0 C0 B C0", Concat({{C0}, A, {C0, C0}, B, {C0}}), {A, B}},
        FramingCase{"shared FEND: C0 A C0 B C0", Concat({{C0}, A, {C0}, B, {C0}}), {A, B}},
        FramingCase{"empty frame first: C0 C0 A C0", Concat({{C0, C0}, A, {C0}}), {A}},
        FramingCase{"leading byte: 55 C0 C0 A C0", Concat({{0x55, C0, C0}, A, {C0}}), {A}},
        FramingCase{"leading bytes: 55 66 C0 A C0", Concat({{0x55, 0x66, C0}, A, {C0}}), {A}},
        FramingCase{"no closing FEND: C0 A", Concat({{C0}, A}), {A}},
        FramingCase{"bytes after the last FEND: C0 A C0 B", Concat({{C0}, A, {C0}, B}), {A, B}},
        FramingCase{"empty file", {}, {}},
        FramingCase{"no FEND at all", {0x41, 0x42, DB, DC}, {}},
        FramingCase{"FENDs only", {C0, C0, C0, C0}, {}},
        FramingCase{"escaped FEND inside a frame", {C0, 0x41, DB, DC, 0x42, C0}, {{0x41, C0, 0x42}}},
        FramingCase{"escape across the frame end", {C0, 0x41, DB, C0, DC, C0}, {{0x41, DB}, {DC}}}),
    [](const auto& info) {
        std::string name;
        for (char ch : std::string(info.param.name))
            name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

struct EscapeCase {
    const char* name;
    Bytes escaped;
    Bytes plain;
};

TEST(DeEscaping, PairsBecomeOneByteAndLoneEscapesStay)
{
    // A DB followed by anything but DC or DD stays as it is, and the next byte is read afresh. So
    // in DB DB DC the first DB stays and the second pairs with DC to give C0.
    const std::vector<EscapeCase> cases{
        {"DB DC", {DB, DC}, {C0}},
        {"DB DD", {DB, DD}, {DB}},
        {"DB DD DC", {DB, DD, DC}, {DB, DC}},
        {"DB DB DC", {DB, DB, DC}, {DB, C0}},
        {"DB DB DD", {DB, DB, DD}, {DB, DB}},
        {"DB 41", {DB, 0x41}, {DB, 0x41}},
        {"DB at the end", {0x41, DB}, {0x41, DB}},
        {"DB alone", {DB}, {DB}},
        {"DB DB at the end", {DB, DB}, {DB, DB}},
        {"DC and DD without DB", {DC, DD}, {DC, DD}},
        {"pair after a lone DB", {DB, 0x41, DB, DC}, {DB, 0x41, C0}},
    };
    for (const auto& c : cases) {
        // Each escaped sequence is wrapped in FENDs to make one frame. Piece sizes 1 and 2 cut
        // between DB and its partner.
        const Bytes log = Concat({{C0}, c.escaped, {C0}});
        for (std::size_t piece : {1u, 2u, 64u})
            EXPECT_EQ(FrameBytesOf(Split(log, piece)), std::vector<Bytes>{c.plain})
                << c.name << ", fed " << piece << " bytes at a time";
    }
}

TEST(DeEscaping, EscapingThenSplittingGivesTheFrameBack)
{
    Bytes every;
    for (int b = 0; b < 256; ++b)
        every.push_back(static_cast<std::uint8_t>(b));
    // Kiss escapes all 256 byte values, C0 and DB included. Feeding 7 bytes at a time puts the
    // read cuts at varied offsets in each frame.
    EXPECT_EQ(FrameBytesOf(Split(Kiss({every, every}), 7)), (std::vector<Bytes>{every, every}));
}

TEST(LongFrames, KeepABoundedPrefixButCountEveryByte)
{
    // 1000 bytes past the cap, so the kept prefix is cut while length still counts every byte.
    const Bytes huge(kMaxFrameKept + 1000, 0x41);
    const auto frames = Split(Kiss({huge, {0x42}}), 4096);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].length, huge.size());
    EXPECT_EQ(frames[0].bytes.size(), kMaxFrameKept);
    EXPECT_EQ(frames[1].bytes, Bytes{0x42}) << "the frame after a long one starts afresh";
}

}  // namespace
}  // namespace norvane::testing
