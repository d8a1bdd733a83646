// A saved answer of the network's telemetry service: a JSON array of items,
// read oldest first, each observer kept beside its record.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "decoder/field_table.h"
#include "decoder/log_file_reader.h"
#include "log_fixtures.h"
#include "output/tlm_format.h"

namespace norvane::testing {
namespace {

nlohmann::json Item(const std::string& timestamp, std::uint32_t beacon, const std::string& observer)
{
    return {{"norad_cat_id", 99999}, {"transmitter", "abc"},       {"app_source", "network"},
            {"schema", ""},          {"decoded", ""},              {"frame", Hex(Beacon(beacon), 1)},
            {"observer", observer},  {"timestamp", timestamp},     {"version", "1.0"}};
}

class NetworkAnswer : public LogFileTest<WindowOps> {
protected:
    std::string Read(const std::string& text, const std::string& name = "answer.json") { return ReadNote(name, text); }
};

TEST_F(NetworkAnswer, ItemsAreReadOldestFirstWithTheirObservers)
{
    // The service answers newest first.
    const nlohmann::json answer = {
        Item("2021-01-05T22:30:00Z", 3, "KB9JHU-EM69uf"),
        Item("2021-01-05T22:28:09Z", 2, "DL1ABC-JN58td"),
        Item("2021-01-05T22:28:09Z", 1, "KB9JHU-EM69uf"),
    };
    EXPECT_EQ(Read(answer.dump(2)), "");

    EXPECT_EQ(BeaconIds(state), std::vector<int>({2, 1, 3})) << "the answer's order among equal times is kept";
    EXPECT_EQ(state.record(1).RxTime, "2021-01-05 22:28:09");
    EXPECT_EQ(state.record(3).RxTime, "2021-01-05 22:30:00");
    EXPECT_EQ(state.record(1).AuxText, "DL1ABC-JN58td");
    EXPECT_EQ(state.record(3).AuxText, "KB9JHU-EM69uf");

    const std::string report = TlmReport(state, ShownFields{});
    EXPECT_NE(report.find("\r\n2021-01-05 22:28:09 | DL1ABC-JN58td\r\n"), std::string::npos)
        << "the TLM report shows who heard each beacon:\n"
        << report;
}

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
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(state.record(n).RxTime, "2021-01-05 22:28:" + std::to_string(8 + n + 100).substr(1)) << "item " << n;
}

TEST_F(NetworkAnswer, MalformedItemsAreSkippedWholeAndCounted)
{
    nlohmann::json noFrame = Item("2021-01-05T22:28:09Z", 9, "X");
    noFrame.erase("frame");
    nlohmann::json numberFrame = Item("2021-01-05T22:28:09Z", 9, "X");
    numberFrame["frame"] = 1234;
    nlohmann::json oddFrame = Item("2021-01-05T22:28:09Z", 9, "X");
    oddFrame["frame"] = oddFrame["frame"].get<std::string>() + "0";
    nlohmann::json notHex = Item("2021-01-05T22:28:09Z", 9, "X");
    notHex["frame"] = "ZZ";
    nlohmann::json emptyFrame = Item("2021-01-05T22:28:09Z", 9, "X");
    emptyFrame["frame"] = "";
    nlohmann::json noTime = Item("2021-01-05T22:28:09Z", 9, "X");
    noTime.erase("timestamp");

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
        InitFieldTable(state, window);
        const nlohmann::json answer = {Item("2021-01-05T22:28:01Z", 1, "A"), item, item,
                                       Item("2021-01-05T22:28:02Z", 2, "B")};
        EXPECT_EQ(Read(answer.dump()), "answer.json: 2 items skipped") << name;
        EXPECT_EQ(BeaconIds(state), std::vector<int>({1, 2})) << name << ": the good items are read";
    }
}

TEST_F(NetworkAnswer, AnItemWithoutObserverIsReadWithAnEmptyAuxText)
{
    nlohmann::json item = Item("2021-01-05T22:28:09Z", 1, "");
    item.erase("observer");
    Read(nlohmann::json::array({item}).dump());
    ASSERT_EQ(state.RecordCount, 1);
    EXPECT_EQ(state.record(1).AuxText, "");
}

TEST_F(NetworkAnswer, AFileThatOnlyStartsLikeJsonIsReadAsKiss)
{
    const Bytes log = Concat({Text("[not json] "), Kiss({samples::StampFrame("2017-07-11 12:34:56"), Beacon(5)})});
    std::string note;
    ASSERT_TRUE(ReadLogFile(state, dir.write("odd.kss", log), window, FileKinds::Any, nullptr, &note));
    EXPECT_EQ(note, "");
    EXPECT_EQ(BeaconIds(state), std::vector<int>({5}));
    EXPECT_EQ(state.record(1).RxTime, "2017-07-11 12:34:56");
}

}  // namespace
}  // namespace norvane::testing
