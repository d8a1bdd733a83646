// A saved answer of the network's telemetry service: a JSON array of items,
// read oldest first, each observer kept beside its record.
#include <gtest/gtest.h>

#include <numeric>

#include <nlohmann/json.hpp>

#include "decoder/field_table.h"
#include "decoder/log_file_reader.h"
#include "decoder/network_answer_reader.h"
#include "log_fixtures.h"
#include "output/tlm_format.h"

namespace norvane::testing {
namespace {

// Only frame, timestamp and observer change between items; the other members are the same in every
// item. The frame holds Beacon(beacon), so BeaconIds of the loaded state shows which items were
// read and in what order.
nlohmann::json Item(const std::string& timestamp, std::uint32_t beacon, const std::string& observer)
{
    return {{"norad_cat_id", 99999}, {"transmitter", "abc"},       {"app_source", "network"},
            {"schema", ""},          {"decoded", ""},              {"frame", Hex(Beacon(beacon), 1)},
            {"observer", observer},  {"timestamp", timestamp},     {"version", "1.0"}};
}

// Read feeds the text to the reader as a file called answer.json and returns the note the read
// leaves. The tests expect an empty note when nothing was skipped and the array was closed.
class NetworkAnswer : public LogFileTest<WindowOps> {
protected:
    std::string Read(const std::string& text, const std::string& name = "answer.json") { return ReadNote(name, text); }
};

// A plain reversal of this answer would give 1, 2, 3. The expected 2, 1, 3 shows the items are
// sorted by time, and the two items at 22:28:09 keep the order the answer gave them.
TEST_F(NetworkAnswer, ItemsAreReadOldestFirstWithTheirObservers)
{
    // The service answers newest first.
    const nlohmann::json answer = {
        Item("2021-01-05T22:30:00Z", 3, "KB9JHU-EM69uf"),
        Item("2021-01-05T22:28:09Z", 2, "DL1ABC-JN58td"),
        Item("2021-01-05T22:28:09Z", 1, "KB9JHU-EM69uf"),
    };
    // dump(2) indents the JSON over many lines, so whitespace and newlines between tokens must be
    // accepted.
    EXPECT_EQ(Read(answer.dump(2)), "");

    EXPECT_EQ(BeaconIds(state), std::vector<int>({2, 1, 3})) << "the answer's order among equal times is kept";
    // RxTime is the timestamp with the T replaced by a blank and the Z dropped. Record 1 is beacon
    // 2, the one heard by DL1ABC.
    EXPECT_EQ(state.record(1).RxTime, "2021-01-05 22:28:09");
    EXPECT_EQ(state.record(3).RxTime, "2021-01-05 22:30:00");
    EXPECT_EQ(state.record(1).AuxText, "DL1ABC-JN58td");
    EXPECT_EQ(state.record(3).AuxText, "KB9JHU-EM69uf");

    // Each report line pairs a receive time with its observer, joined by " | " and bounded by CRLF
    // line ends.
    const std::string report = TlmReport(state, ShownFields{});
    EXPECT_NE(report.find("\r\n2021-01-05 22:28:09 | DL1ABC-JN58td\r\n"), std::string::npos)
        << "the TLM report shows who heard each beacon:\n"
        << report;
}

// Offsets are applied to reach UTC: 23:28:09+01:00 becomes 22:28:09 and 17:28:11-05:00 becomes
// 22:28:11. The fraction .250 is dropped, a blank may stand in place of the T, and a time with no
// zone is taken as UTC.
TEST_F(NetworkAnswer, TimestampsInOtherZonesAndWithFractionsAreTakenInUtc)
{
    const nlohmann::json answer = {
        Item("2021-01-05T23:28:09+01:00", 1, "A"),
        Item("2021-01-05T22:28:10.250Z", 2, "B"),
        Item("2021-01-05 17:28:11-05:00", 3, "C"),
        Item("2021-01-05T22:28:12", 4, "D"),
    };
    Read(answer.dump());
    ASSERT_EQ(BeaconIds(state), std::vector<int>({1, 2, 3, 4}));
    // Adding 100 and dropping the first digit gives two-digit seconds: n = 1 gives 109, so "09"; n
    // = 4 gives 112, so "12".
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(state.record(n).RxTime, "2021-01-05 22:28:" + std::to_string(8 + n + 100).substr(1)) << "item " << n;
}

// Each bad item appears twice between two good ones, so the note counts 2. Both neighbours must
// still load, so a bad item neither stops the read nor spoils the items around it.
TEST_F(NetworkAnswer, MalformedItemsAreSkippedWholeAndCounted)
{
    nlohmann::json noFrame = Item("2021-01-05T22:28:09Z", 9, "X");
    noFrame.erase("frame");
    nlohmann::json numberFrame = Item("2021-01-05T22:28:09Z", 9, "X");
    numberFrame["frame"] = 1234;
    nlohmann::json oddFrame = Item("2021-01-05T22:28:09Z", 9, "X");
    // One extra digit makes the hex text odd in length.
    oddFrame["frame"] = oddFrame["frame"].get<std::string>() + "0";
    nlohmann::json notHex = Item("2021-01-05T22:28:09Z", 9, "X");
    notHex["frame"] = "ZZ";
    nlohmann::json emptyFrame = Item("2021-01-05T22:28:09Z", 9, "X");
    emptyFrame["frame"] = "";
    nlohmann::json noTime = Item("2021-01-05T22:28:09Z", 9, "X");
    noTime.erase("timestamp");

    // Time cases: 31 April does not exist, and a zone name such as CET is refused while numeric
    // offsets are accepted. Some times are in range as written but fall outside years 0000 to 9999
    // once moved to UTC. For example, 0000-01-01T00:30:00+01:00 is 23:30 on the day before year
    // 0000 begins. Items that are not objects, a text or null, are skipped the same way.
    const std::vector<std::pair<const char*, nlohmann::json>> bad{
        {"no frame", noFrame},
        {"a number for a frame", numberFrame},
        {"odd number of digits", oddFrame},
        {"not hex", notHex},
        {"empty frame", emptyFrame},
        {"no timestamp", noTime},
        {"31 April", Item("2021-04-31T10:00:00Z", 9, "X")},
        {"unknown zone", Item("2021-01-05T22:28:09 CET", 9, "X")},
        {"before the year 0000 in UTC", Item("0000-01-01T00:30:00+01:00", 9, "X")},
        {"after the year 9999 in UTC", Item("9999-12-31T23:30:00-01:00", 9, "X")},
        {"a text, not an object", "2021-01-05T22:28:09Z|00"},
        {"null", nullptr},
    };
    for (const auto& [name, item] : bad) {
        // Emptying the store before each case makes RecordCount and BeaconIds show that case
        // alone.
        InitFieldTable(state, window);
        const nlohmann::json answer = {Item("2021-01-05T22:28:01Z", 1, "A"), item, item,
                                       Item("2021-01-05T22:28:02Z", 2, "B")};
        EXPECT_EQ(Read(answer.dump()), "answer.json: 2 items skipped") << name;
        EXPECT_EQ(BeaconIds(state), std::vector<int>({1, 2})) << name << ": the good items are read";
    }
}

// The observer is optional, unlike the frame and the timestamp: without it the item still loads,
// with an empty AuxText.
TEST_F(NetworkAnswer, AnItemWithoutObserverIsReadWithAnEmptyAuxText)
{
    nlohmann::json item = Item("2021-01-05T22:28:09Z", 1, "");
    item.erase("observer");
    Read(nlohmann::json::array({item}).dump());
    ASSERT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.record(1).AuxText, "");
}

// Answer items of beacons 1.. one second apart, oldest first, as raw JSON
// texts, each with a nested member so that cuts can fall inside one.
std::vector<std::string> ItemTexts(int count)
{
    std::vector<std::string> items;
    for (int i = 1; i <= count; ++i) {
        // The minute is 10 + i / 60, and the seconds are i % 60 padded by the same add-100 trick.
        // i = 45 gives 22:10:45 and i = 61 gives 22:11:01. Times rise with i, so after sorting,
        // item i becomes record i.
        nlohmann::json item = Item("2021-01-05T22:" + std::to_string(10 + i / 60) + ":" +
                                       std::to_string(100 + i % 60).substr(1) + "Z",
                                   static_cast<std::uint32_t>(i), "KB9JHU-EM69uf");
        // The nested text holds a comma, a bracket and a brace. Brackets counted without regard to
        // strings would misplace the end of the item.
        item["decoded"] = {{"fields", {1, 2.5, "a, b]}"}}};
        items.push_back(item.dump());
    }
    return items;
}

// A comma, a newline and a blank separate the items, so the comma after item k - 1 sits two
// characters before the first byte of item k. The offset item44 - 2 below relies on this.
std::string Joined(const std::vector<std::string>& items)
{
    std::string text = "[";
    for (std::size_t i = 0; i < items.size(); ++i)
        text += (i ? ",\n " : "") + items[i];
    return text + "]";
}

// An item cut partway is neither counted nor skipped. Every whole item before the cut loads, and
// the note gives their number.
TEST_F(NetworkAnswer, AnAnswerCutShortGivesEveryItemBeforeTheCutAndSaysSo)
{
    const std::vector<std::string> items = ItemTexts(45);
    const std::string whole = Joined(items);
    // Where item 44 begins in the text, and the offsets of cuts within it.
    const std::size_t item44 = whole.find(items[43]);
    ASSERT_NE(item44, std::string::npos);
    const auto inside = [&](const std::string& part) { return items[43].find(part); };
    // dump() puts no blanks after colons. So "\"frame\"" + 20 falls past the key, colon and
    // opening quote, and "\"observer\"" + 11 falls right after the colon. Cutting exactly after
    // item 44's brace gives 44 items. Dropping only the final ']' loads all 45 but still ends
    // early.
    const struct {
        const char* name;
        std::size_t end;
        int read;
    } cases[] = {
        {"just after the comma of item 43", item44 - 2, 43},
        {"inside the frame's digits", item44 + inside("\"frame\"") + 20, 43},
        {"between a key and its value", item44 + inside("\"observer\"") + 11, 43},
        {"inside a nested member", item44 + inside("a, b]}"), 43},
        {"just after the closing brace of item 44", item44 + items[43].size(), 44},
        {"before the closing bracket", whole.size() - 1, 45},
    };
    for (const auto& c : cases) {
        InitFieldTable(state, window);
        EXPECT_EQ(Read(whole.substr(0, c.end)), "answer.json: ends early after " + std::to_string(c.read) + " items")
            << c.name;
        EXPECT_EQ(state.RecordCount, c.read) << c.name;
        // iota fills 1 to c.read, the beacon ids expected from the oldest items.
        std::vector<int> oldest(static_cast<std::size_t>(c.read));
        std::iota(oldest.begin(), oldest.end(), 1);
        EXPECT_EQ(BeaconIds(state), oldest) << c.name;
    }

    InitFieldTable(state, window);
    // Item 4 becomes an object with no timestamp and a one-digit frame, so it is skipped. The
    // items count includes it (43) while only 42 records load. Item 4 is now shorter, so the same
    // offset lies later in this text than in whole. Its note gives the skipped part before the
    // early end.
    std::vector<std::string> withBad = items;
    withBad[3] = "{\"frame\": \"0\"}";
    EXPECT_EQ(Read(Joined(withBad).substr(0, item44 - 2)), "answer.json: 1 item skipped, ends early after 43 items");
    EXPECT_EQ(state.RecordCount, 42);
    InitFieldTable(state, window);
    // An opened array with no item at all still ends early, after 0 items.
    EXPECT_EQ(Read("[\n"), "answer.json: ends early after 0 items");
}

// Bad UTF-8 does not make an item skipped. A sequence cut short counts as one bad sequence, while
// each byte of an over-long form or an encoded surrogate counts on its own. The well-formed C3 BC
// becomes the single byte FC.
TEST_F(NetworkAnswer, ATextThatIsNotUtf8IsKeptWithTheBadBytesReplaced)
{
    // "M\xfcLLER" is Latin-1, not UTF-8. Texts in memory are Latin-1 and the
    // replacement character is none of it, so the record shows a "?" for it.
    const struct {
        const char* name;
        std::string observer;
        std::string aux;
    } cases[] = {
        {"a Latin-1 letter", "M\xfcLLER", "M?LLER"},
        {"a stray continuation byte", "A\x80" "B", "A?B"},
        {"a sequence cut short is one bad sequence", "A\xE2\x82" "B", "A?B"},
        {"an over-long form, a byte at a time", "A\xC0\xAF" "B", "A??B"},
        {"an encoded surrogate", "A\xED\xA0\x80" "B", "A???B"},
        {"a good letter beside bad bytes", "\xC3\xBC\xFF", "\xFC?"},
    };
    for (const auto& c : cases) {
        InitFieldTable(state, window);
        const std::string good = Item("2021-01-05T22:28:01Z", 1, "X").dump();
        const std::string text = "[" + good + ", " + Item("2021-01-05T22:28:02Z", 2, "X").dump() + "]";
        std::string bad = text;
        // rfind finds the observer of the last item, beacon 2. The raw bytes are spliced into the
        // text because dumping them through nlohmann::json would not write them as they are.
        bad.replace(bad.rfind("\"X\""), 3, "\"" + c.observer + "\"");
        EXPECT_EQ(Read(bad), "") << c.name;
        ASSERT_EQ(BeaconIds(state), std::vector<int>({1, 2})) << c.name << ": its item is read";
        EXPECT_EQ(state.record(2).AuxText, c.aux) << c.name;
    }
}

// Whatever the fault, exactly one item counts as skipped and both neighbours load. So the reader
// finds where the broken item ends and goes on from there.
TEST_F(NetworkAnswer, ItemsThatAreNotWellFormedJsonAreSkippedAndTheRestRead)
{
    const std::string frame = Hex(Beacon(9), 1);
    const std::string good = R"("frame": ")" + frame + R"(", "timestamp": "2021-01-05T22:28:05Z")";
    const std::vector<std::pair<const char*, std::string>> bad{
        {"a bare word", "{" + good + ", \"x\": frame}"},
        {"a missing colon", "{\"frame\" \"" + frame + "\"}"},
        {"a trailing comma", "{" + good + ",}"},
        {"a number with a leading zero", "{" + good + ", \"x\": 01}"},
        {"a cut literal", "{" + good + ", \"x\": tru}"},
        {"an unknown escape", "{" + good + ", \"x\": \"\\q\"}"},
        {"a lone surrogate escape", "{" + good + ", \"x\": \"\\ud800\"}"},
        {"a raw tab in a text", "{" + good + ", \"x\": \"a\tb\"}"},
        {"two objects", "{" + good + "} {" + good + "}"},
        {"a stray closing brace", "{" + good + "}}"},
        {"a mismatched bracket", "{" + good + ", \"x\": [1}]}"},
    };
    for (const auto& [name, item] : bad) {
        InitFieldTable(state, window);
        const std::string text = "[" + Item("2021-01-05T22:28:01Z", 1, "A").dump() + ", " + item + ",\n" +
                                 Item("2021-01-05T22:28:02Z", 2, "B").dump() + "]";
        EXPECT_EQ(Read(text), "answer.json: 1 item skipped") << name;
        EXPECT_EQ(BeaconIds(state), std::vector<int>({1, 2})) << name << ": the items around it are read";
    }
    // The same member in the well-formed item is read.
    InitFieldTable(state, window);
    // Nesting, literals, an exponent, -0.5 and a surrogate-pair escape are all accepted here. So
    // the bad cases fail for their faults alone. The extra member x is ignored.
    EXPECT_EQ(Read("[{" + good + R"(, "x": [1, {"y": [true, false, null, -0.5e+3, "\u00fc\ud83d\ude00"]}]}])"), "");
    EXPECT_EQ(BeaconIds(state), std::vector<int>({9}));
}

TEST_F(NetworkAnswer, EscapedTextsAreReadAsTheyMean)
{
    const std::string frame = Hex(Beacon(4), 1);
    std::string escapedFrame;
    for (char c : frame)
        escapedFrame += "\\u00" + Hex({static_cast<std::uint8_t>(c)});
    Read(R"([{"fr\u0061me": ")" + escapedFrame +
         R"(", "timestamp": "2021-01-05T22:28:09Z", "observer": "M\u00dcLLER \"\ud83d\ude00\""}])");
    ASSERT_EQ(BeaconIds(state), std::vector<int>({4}));
    EXPECT_EQ(state.record(1).AuxText, "M\xDCLLER \"?\"");
}

// What a reading gave: the outcome, and each record's beacon and observer.
struct Reading {
    std::size_t items, skipped;
    bool endsEarly;
    std::vector<int> beacons;
    std::vector<std::string> observers;
    bool operator==(const Reading&) const = default;
};

// A fresh state and reader take the text in slices of piece bytes; substr clamps the last slice.
// The calls run in the order feed, finish, decode, then the outcome and records are gathered.
Reading ReadInPieces(std::string_view text, std::size_t piece)
{
    TelemetryState state;
    WindowOps window;
    InitFieldTable(state, window);
    NetworkAnswerReader reader;
    for (std::size_t at = 0; at < text.size(); at += piece)
        reader.feed(text.substr(at, piece));
    reader.finish();
    reader.decode(state, window);
    Reading got{reader.outcome().items, reader.outcome().skipped.count, reader.outcome().endsEarly, BeaconIds(state),
                {}};
    for (int n = 1; n <= state.RecordCount; ++n)
        got.observers.push_back(state.record(n).AuxText);
    return got;
}

// Before the '[' come a byte-order mark and whitespace. The texts hold escaped quotes, a backslash
// and brackets in strings. There is a text item, an object with frame "0", and a nested array.
// Last, a raw byte FC is spliced into the final observer.
TEST(NetworkAnswerPieces, AnAnswerSplitAnywhereIsReadAsWhole)
{
    const std::string frame = Hex(Beacon(1), 1);
    std::string text = "\xEF\xBB\xBF \n[ " + Item("2021-01-05T22:28:03Z", 3, "C").dump() + R"(,
        {"decoded": {"text": "quote \" backslash \\", "list": [",", "]", "}"]}, "frame": ")" + frame +
                             R"(", "timestamp": "2021-01-05T22:28:01Z", "observer": "M\u00fc \"B\""},
        "not an object", {"frame": "0"}, [1, [2]],
        )" + Item("2021-01-05T22:28:02Z", 2, "B~").dump() + "\n]";
    text.replace(text.find("B~"), 2, "B\xfc");
    const Reading whole = ReadInPieces(text, text.size());
    const Reading want{6, 3, false, {1, 2, 3}, {"M\xFC \"B\"", "B?", "C"}};
    EXPECT_EQ(whole, want);
    // Slices of 1 to 17 bytes put slice edges inside the mark, escapes, strings and keys. The
    // result must still equal the one-slice reading.
    for (std::size_t piece = 1; piece <= 17; ++piece)
        EXPECT_EQ(ReadInPieces(text, piece), whole) << "pieces of " << piece;
}

// The huge text alone has kLongestItem characters, so each item built around it is longer than
// that. The item is counted and skipped, whether it is an object or an array and whether it
// arrives in 64 KiB slices or in one.
TEST(NetworkAnswerPieces, AnItemTooLongToBeAnyRealOneIsSkippedWithoutBeingKept)
{
    const std::string huge(AnswerItemScanner::kLongestItem, 'x');
    for (const std::string& item : {R"({"decoded": ")" + huge + R"("})", "[\"" + huge + "\"]"}) {
        const std::string text = "[" + Item("2021-01-05T22:28:01Z", 1, "A").dump() + ", " + item + ", " +
                                 Item("2021-01-05T22:28:02Z", 2, "A").dump() + "]";
        for (std::size_t piece : {std::size_t{65536}, text.size()}) {
            const Reading got = ReadInPieces(text, piece);
            EXPECT_EQ(got.items, 3u);
            EXPECT_EQ(got.skipped, 1u);
            EXPECT_EQ(got.beacons, std::vector<int>({1, 2}));
        }
        // Cut inside it: no item, however much of it came.
        const Reading cut = ReadInPieces(text.substr(0, text.find(huge) + huge.size() - 10), 65536);
        EXPECT_EQ(cut.items, 1u);
        EXPECT_TRUE(cut.endsEarly);
    }
}

// A .kss file that begins with '[' is read as an answer, not as KISS, and ReadLogFile still
// succeeds. In "[not json] " the ']' closes the array, so the note reports a skipped item and no
// early end. The beacon in the KISS bytes never loads.
TEST_F(NetworkAnswer, AFileThatStartsAsAnAnswerIsNeverReadAsKiss)
{
    const Bytes kiss = Kiss({samples::StampFrame("2017-07-11 12:34:56"), Beacon(5)});
    const struct {
        const char* name;
        Bytes log;
        const char* note;
    } cases[] = {
        {"an item that is no JSON", Concat({Text("[not json] "), kiss}), "odd.kss: 1 item skipped"},
        {"an array that never ends", Concat({Text("[ "), kiss}), "odd.kss: ends early after 0 items"},
    };
    for (const auto& c : cases) {
        InitFieldTable(state, window);
        std::string note;
        ASSERT_TRUE(ReadLogFile(state, dir.write("odd.kss", c.log), window, FileKinds::Any, nullptr, &note)) << c.name;
        EXPECT_EQ(note, c.note) << c.name;
        EXPECT_EQ(state.RecordCount, 0) << c.name;
    }
}

}  // namespace
}  // namespace norvane::testing
