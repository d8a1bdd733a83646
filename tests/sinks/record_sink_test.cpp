// The road from the readers to the sinks: every event reaches every sink, in
// order; a streaming load's records go as they become final, held for the
// sinks that name who heard every copy until the load ends; a load that the
// store keeps is handed to a later sink as its own sinks heard it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>

#include "decoder/load_replay.h"
#include "sinks/record_release.h"
#include "tests/decoder/log_fixtures.h"

namespace norvane {
namespace {

using namespace testing;

// Writes each event it hears as a line: "<name> <event>", a record as its
// beacon's number (and, for a sink that names who heard, how many heard it).
class EventLog : public RecordSink {
public:
    EventLog(std::vector<std::string>& lines, std::string name, bool whoHeard = false)
        : lines_(lines), name_(std::move(name)), whoHeard_(whoHeard)
    {
    }

    void loadStarted(const TelemetryState& state, LoadKind kind) override
    {
        say(std::string(kind == LoadKind::Live ? "live" : "files") + " load, store " +
            std::to_string(state.RecordCount));
    }
    void inputStarted(const TelemetryState&, const InputStart& input) override
    {
        say("input " + input.name + " from " + std::to_string(input.firstRecord));
    }
    void beaconTaken(const TelemetryState& state) override { say("beacon " + state.FrameHex); }
    bool takesBeacons() const override { return true; }
    bool recordsFinal(TelemetryState& state, std::int32_t first, std::int32_t last) override
    {
        for (std::int32_t n = first; n <= last; ++n) {
            std::string line = "record " + std::to_string(static_cast<int>(state.record(n).Values[1]));
            if (whoHeard_)
                line += " heard " + std::to_string(state.Copies.HeardBy(n).size());
            say(line);
        }
        return true;
    }
    bool loadEnded(TelemetryState&) override
    {
        say("end");
        return true;
    }
    bool namesWhoHeard() const override { return whoHeard_; }

private:
    void say(const std::string& what) { lines_.push_back(name_ + " " + what); }

    std::vector<std::string>& lines_;
    std::string name_;
    bool whoHeard_;
};

Bytes BeaconsFrom(std::uint32_t first, std::uint32_t last)
{
    Bytes log;
    for (std::uint32_t id = first; id <= last; ++id)
        samples::AppendKiss(log, Beacon(id));
    return log;
}

std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix)
{
    std::vector<std::string> kept;
    for (const std::string& line : lines)
        if (line.rfind(prefix, 0) == 0)
            kept.push_back(line);
    return kept;
}

class RecordSinkTest : public LogFileTest<WindowOps> {
protected:
    std::vector<std::string> lines;
};

TEST_F(RecordSinkTest, EveryEventReachesEverySinkInTheOrderTheyWereAdded)
{
    EventLog a(lines, "a"), b(lines, "b");
    RecordSinks sinks;
    sinks.add(a);
    sinks.add(b);
    sinks.add(a);  // once is enough
    const std::string path = dir.write("pass.kss", BeaconsFrom(7, 8));

    sinks.loadStarted(state, LoadKind::Files);
    sinks.inputStarted(state, FileInputStart(path, 1));
    ASSERT_TRUE(ReadLogFile(state, path, DecodeTargets(window, sinks)));
    sinks.recordsFinal(state, 1, state.RecordCount);
    sinks.remove(b);
    sinks.loadEnded(state);

    // A beacon's frame, without the KISS command byte, is told before its record exists.
    const std::string seven = Hex(Beacon(7), 1), eight = Hex(Beacon(8), 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"a files load, store 0", "b files load, store 0",
                                               "a input pass.kss from 1", "b input pass.kss from 1",
                                               "a beacon " + seven, "b beacon " + seven, "a beacon " + eight,
                                               "b beacon " + eight, "a record 7", "a record 8", "b record 7",
                                               "b record 8", "a end"}));
}

TEST_F(RecordSinkTest, AnInputSaysHowItsBeaconsAreTimedAndWhoseTheyAre)
{
    const std::string kiss = dir.write("pass.kss", BeaconsFrom(1, 1));
    const std::string export_ = dir.write("pass.csv", Text("2017-07-11 12:30:07|" + Hex(Beacon(1), 1) + "\n"));
    const std::string fifo = dir.path("radio");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path, name;
        ReceiveTimes times;
        bool own;
    };
    for (const Case& c : {Case{kiss, "pass.kss", ReceiveTimes::FromStamps, true},
                          Case{export_, "pass.csv", ReceiveTimes::FromStamps, false},
                          Case{"-", "-", ReceiveTimes::FromArrival, true},
                          Case{fifo, "radio", ReceiveTimes::FromArrival, true}}) {
        const InputStart input = FileInputStart(c.path, 5);
        EXPECT_EQ(input.path, c.path);
        EXPECT_EQ(input.name, c.name);
        EXPECT_EQ(input.times, c.times) << c.path;
        EXPECT_EQ(input.ownRecording, c.own) << c.path;
        EXPECT_EQ(input.firstRecord, 5);
    }
}

TEST_F(RecordSinkTest, CountedOnceRecordsGoWhenSettledOrWhenTheLoadEndsToThoseThatNameWhoHeard)
{
    // Enough beacons for several batches on the settling thread and several
    // held batches coming back; the second file repeats a thousand of the first.
    state.CountEachBeaconOnce = true;
    state.Copies.setBatched(true);
    EventLog plain(lines, "plain"), whoHeard(lines, "who", true);
    RecordSinks sinks;
    sinks.add(plain);
    sinks.add(whoHeard);
    RecordRelease release(sinks);
    sinks.loadStarted(state, LoadKind::Files);
    for (const auto& [name, first, last] : {std::tuple{"a.kss", 1u, 6000u}, std::tuple{"b.kss", 5001u, 9000u}}) {
        const std::string path = dir.write(name, BeaconsFrom(first, last));
        sinks.inputStarted(state, FileInputStart(path, state.RecordCount + 1));
        ASSERT_TRUE(ReadLogFile(state, path, DecodeTargets(window, sinks)));
        ASSERT_TRUE(release.drain(state));
        EXPECT_TRUE(Only(lines, "who record").empty()) << "before the load ended";
    }
    ASSERT_TRUE(release.finishLoad(state));
    EXPECT_EQ(state.RecordCount, 0);

    std::vector<std::string> plainRecords, whoRecords;
    for (int id = 1; id <= 9000; ++id) {
        plainRecords.push_back("plain record " + std::to_string(id));
        whoRecords.push_back("who record " + std::to_string(id) + " heard " + (id > 5000 && id <= 6000 ? "2" : "1"));
    }
    EXPECT_EQ(Only(lines, "plain record"), plainRecords);
    EXPECT_EQ(Only(lines, "who record"), whoRecords);
    EXPECT_EQ(Only(lines, "plain beacon").size(), 10000u) << "every copy's frame is told";
    EXPECT_EQ(lines.back(), "who end");
}

TEST_F(RecordSinkTest, ALaterSinkIsHandedAKeptLoadAsItsOwnSinksHeardIt)
{
    EventLog shown(lines, "shown");
    LoadLog log;
    RecordSinks sinks;
    sinks.add(log);
    sinks.add(shown);
    sinks.loadStarted(state, LoadKind::Files);
    for (const auto& [name, first, last] : {std::tuple{"a.kss", 1u, 5u}, std::tuple{"empty.kss", 1u, 0u},
                                            std::tuple{"b.kss", 6u, 8u}}) {
        const std::string path = dir.write(name, BeaconsFrom(first, last));
        const std::int32_t from = state.RecordCount + 1;
        sinks.inputStarted(state, FileInputStart(path, from));
        ASSERT_TRUE(ReadLogFile(state, path, window));
        if (state.RecordCount >= from)
            sinks.recordsFinal(state, from, state.RecordCount);
    }
    sinks.loadEnded(state);

    EventLog later(lines, "later");
    LoadReplay replay(log, state);
    int steps = 1;
    while (replay.step(state, later, 2))
        ++steps;
    EXPECT_EQ(steps, 4) << "eight records, two at a time";
    std::vector<std::string> expected = Only(lines, "shown");
    for (std::string& line : expected)
        line.replace(0, 5, "later");
    expected.front() = "later files load, store 8";  // the records are there already
    EXPECT_EQ(Only(lines, "later"), expected);
}

}  // namespace
}  // namespace norvane
