// The command-line decoder on live input: a KISS server played by the test
// on the loopback address, and standard input fed through a pipe.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <sys/stat.h>

#include "tests/live/kiss_test_server.h"
#include "tests/live/live_fixtures.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A beacon with a FEND and a FESC among its values, so that its KISS bytes
// hold escape pairs.
Bytes EscapedBeacon(std::uint32_t timestamp) { return Patched(Beacon(timestamp), {{26, 0xC0}, {27, 0xDB}}); }

class LiveDecodeTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NE(server.port(), 0) << "no loopback server"; }

    std::string address() const { return "127.0.0.1:" + std::to_string(server.port()); }

    // The next line, parsed; a failure when none comes.
    nlohmann::json nextRecord(ChildProcess& decoder)
    {
        const auto line = decoder.readLine();
        if (!line) {
            ADD_FAILURE() << "no line in time; stderr: " << decoder.err();
            return {};
        }
        return nlohmann::json::parse(*line);
    }

    // The writing end of `fifo`, opened without waiting as soon as the
    // decoder has opened its end; -1, and a failure, when it does not in time.
    int openFifoWriter(const std::string& fifo, const ChildProcess& decoder)
    {
        int writer = -1;
        for (int tries = 0; writer < 0 && tries < 500; ++tries) {
            writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer < 0)
                std::this_thread::sleep_for(20ms);
        }
        if (writer < 0)
            ADD_FAILURE() << "the decoder did not open the FIFO: " << decoder.err();
        return writer;
    }

    ScratchDir dir;
    KissTestServer server;
};

// Each record is on standard output as soon as its frame is complete, whether
// the frame came in pieces (cut inside an escape pair, too) or with others in
// one write; bytes before the first FEND, an empty frame and another
// station's frame change nothing.
TEST_F(LiveDecodeTest, FramesCutAnywhereOrJoinedAreDecodedAsTheyArrive)
{
    auto decoder = StartDecoder(dir, {"--json", "--connect", address()});
    ASSERT_TRUE(server.accept());

    const Bytes first = Concat({Text("noise"), Kiss({EscapedBeacon(1)})});
    const auto escape = static_cast<std::size_t>(std::find(first.begin() + 6, first.end(), 0xDB) - first.begin());
    ASSERT_TRUE(server.sendSplit(first, {3, 8, escape + 1, first.size() - 1}));
    const nlohmann::json one = nextRecord(*decoder);

    const Bytes rest = Kiss({Beacon(2), samples::OtherStationFrame("DL1ABC", "hello"), Beacon(3), {}, EscapedBeacon(4)});
    ASSERT_TRUE(server.send(rest));
    std::vector<nlohmann::json> lines{one};
    for (int i = 0; i < 3; ++i)
        lines.push_back(nextRecord(*decoder));

    server.dropClient();
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_EQ(decoder->rest(), "");
    EXPECT_NE(decoder->err().find("closed by the server"), std::string::npos) << decoder->err();

    const auto expected = FileRecords(dir, Concat({first, rest}));
    ASSERT_EQ(lines.size(), expected.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(Decoded(lines[i]), Decoded(expected[i])) << "record " << i + 1;
        EXPECT_TRUE(LooksLikeStamp(lines[i])) << lines[i];
    }
}

// The CSV that the decoder writes for the frames of `log` read as a file.
std::string FileCsv(const ScratchDir& dir, const Bytes& log)
{
    ChildProcess decoder({NORVANE_DECODE_PATH, dir.write("as-file.kss", log)}, dir.path("file-stderr.txt"));
    EXPECT_EQ(decoder.wait(), 0);
    return decoder.rest();
}

// With --retry, a lost connection is tried again and the records go on where
// they were; the frame that the loss cut off is not a beacon, not even
// joined to what the next connection sends. The CSV is the file's.
TEST_F(LiveDecodeTest, ALostConnectionIsRetriedAndTheCutFrameDropped)
{
    auto decoder = StartDecoder(dir, {"--connect", address(), "--retry"});
    ASSERT_TRUE(server.accept());
    const Bytes cut = Kiss({Beacon(5)});
    const std::size_t half = cut.size() / 2;
    ASSERT_TRUE(server.send(Concat({Kiss({Beacon(1)}), Bytes(cut.begin(), cut.begin() + static_cast<long>(half))})));
    std::string csv;
    for (int i = 0; i < 2; ++i) {  // the header and beacon 1
        const auto line = decoder->readLine();
        ASSERT_TRUE(line) << decoder->err();
        csv += *line;
    }
    server.dropClient();

    ASSERT_TRUE(server.accept(5s)) << decoder->err();
    EXPECT_NE(decoder->err().find("Connection to " + address() + " lost, retrying in 1 s"), std::string::npos)
        << decoder->err();
    ASSERT_TRUE(server.send(Concat({Bytes(cut.begin() + static_cast<long>(half), cut.end()), Kiss({Beacon(2)})})));
    const auto last = decoder->readLine();
    ASSERT_TRUE(last) << decoder->err();
    csv += *last;
    decoder->signal(SIGTERM);
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    csv += decoder->rest();
    EXPECT_EQ(csv, FileCsv(dir, Kiss({Beacon(1), Beacon(2)})));
}

TEST_F(LiveDecodeTest, AServerThatCannotBeReachedEndsWithStatusOne)
{
    server.stopListening();
    for (const bool json : {false, true}) {
        std::vector<std::string> args{"--connect", address()};
        if (json)
            args.push_back("--json");
        auto decoder = StartDecoder(dir, args);
        EXPECT_EQ(decoder->wait(), 1);
        EXPECT_EQ(decoder->rest(), "") << "no header without a connection";
        EXPECT_NE(decoder->err().find("cannot connect to " + address() + ": Connection refused"), std::string::npos)
            << decoder->err();
    }
}

TEST_F(LiveDecodeTest, ArgumentsOfALiveRun)
{
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* errHolds;
    } cases[] = {
        {"an empty port", {"--connect", "127.0.0.1:"}, "is not HOST[:PORT]"},
        {"IPv6 without brackets", {"--connect", "::1:8001"}, "is not HOST[:PORT]"},
        {"port out of range", {"--connect", "127.0.0.1:70000"}, "is not HOST[:PORT]"},
        {"files and a server", {"--connect", address(), "pass.kss"}, "--connect takes no files"},
        {"--record alone", {"--record", "x.kss", "pass.kss"}, "go with --connect"},
        {"--retry alone", {"--retry", "-"}, "go with --connect"},
        {"--connect without a value", {"--connect"}, "--connect needs a value"},
    };
    for (const auto& c : cases) {
        auto decoder = StartDecoder(dir, c.args);
        EXPECT_EQ(decoder->wait(), 78) << c.name;
        EXPECT_NE(decoder->err().find(c.errHolds), std::string::npos) << c.name << ": " << decoder->err();
        EXPECT_NE(decoder->err().find("norvane-decode --help lists the options"), std::string::npos) << c.name;
    }
    EXPECT_FALSE(server.accept(100ms)) << "nothing connected";
}

// No frame is decoded that is not recorded: a recording that cannot be
// created, or is no regular file (a FIFO without a reader, a device), keeps
// the connection from starting, at once.
TEST_F(LiveDecodeTest, ARecordingThatCannotBeWrittenStopsTheRun)
{
    const std::string notAFolder = dir.write("plain-file", {});
    const std::string fifo = dir.path("radio.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* why;
    } cases[] = {
        {notAFolder + "/live.kss", "Not a directory"},
        {fifo, "not a regular file"},
        {"/dev/full", "not a regular file"},
    };
    for (const auto& c : cases) {
        auto decoder = StartDecoder(dir, {"--connect", address(), "--record", c.path});
        EXPECT_EQ(decoder->wait(2s), 1) << c.path;
        EXPECT_NE(decoder->err().find(c.path + " could not be written: " + c.why), std::string::npos)
            << decoder->err();
        EXPECT_EQ(decoder->rest(), "");
        EXPECT_FALSE(server.accept(100ms)) << c.path << ": no connection without a recording";
    }

    // The recording's folder is gone when the first frame comes: the frame
    // cannot be written, so it is not decoded and the run ends.
    const std::string folder = dir.path("gone");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    auto orphan = StartDecoder(dir, {"--json", "--connect", address(), "--record", folder + "/live.kss"});
    ASSERT_TRUE(server.accept());
    ASSERT_EQ(::rmdir(folder.c_str()), 0);
    ASSERT_TRUE(server.send(Kiss({Beacon(1)})));
    EXPECT_EQ(orphan->wait(), 1);
    EXPECT_EQ(orphan->rest(), "");
    EXPECT_NE(orphan->err().find("live.kss could not be written: No such file or directory"), std::string::npos)
        << orphan->err();
}

// A new recording is made with the first frame: a server that is never
// reached leaves no file behind.
TEST_F(LiveDecodeTest, ARecordingIsCreatedOnlyWhenAFrameArrives)
{
    const std::string recording = dir.path("live.kss");
    auto decoder = StartDecoder(dir, {"--connect", address(), "--record", recording});
    ASSERT_TRUE(server.accept());
    server.dropClient();
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_FALSE(std::filesystem::exists(recording)) << "a connection without frames";

    server.stopListening();
    auto refused = StartDecoder(dir, {"--connect", address(), "--record", recording});
    EXPECT_EQ(refused->wait(), 1);
    EXPECT_FALSE(std::filesystem::exists(recording)) << "no connection";
}

// Every byte of a frame goes to the recording, however long the frame.
TEST_F(LiveDecodeTest, AFrameOfAnyLengthIsRecordedWhole)
{
    Bytes huge(100001, 0x41);
    huge[0] = 0x00;
    huge[50000] = 0xC0;
    const std::string recording = dir.path("live.kss");
    auto decoder = StartDecoder(dir, {"--json", "--connect", address(), "--record", recording});
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.send(Kiss({huge, Beacon(5)})));
    EXPECT_EQ(nextRecord(*decoder)["fields"]["Timestamp"], 5);
    server.dropClient();
    ASSERT_EQ(decoder->wait(), 0) << decoder->err();

    // The recording's frames in full, the decoder's own stamps left out.
    std::vector<Bytes> frames;
    Bytes beyond;
    KissFrameSplitter splitter;
    splitter.setBeyondKept([&](const std::uint8_t* more, std::size_t size) { beyond.insert(beyond.end(), more, more + size); });
    const Bytes bytes = ReadBytes(recording);
    splitter.feed(bytes.data(), bytes.size(), [&](const std::uint8_t* kept, std::size_t keptSize, std::size_t) {
        if (!IsTimeStampText(kept + 1, keptSize - 1))
            frames.push_back(Concat({Bytes(kept, kept + keptSize), beyond}));
        beyond.clear();
    });
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].size(), huge.size());
    EXPECT_TRUE(frames[0] == huge) << "the long frame's bytes as sent";
    EXPECT_EQ(frames[1], Beacon(5));
}

// An existing recording keeps its frames and gets the new ones after them;
// read as a file afterwards, it gives the records that the run wrote, with
// their receive times.
TEST_F(LiveDecodeTest, ARecordingIsAppendedToAndReadsBackAsTheStreamedRecords)
{
    const Bytes earlier = Kiss({samples::StampFrame("2017-07-11 12:34:56"), Beacon(9)});
    const std::string recording = dir.write("live.kss", earlier);
    auto decoder = StartDecoder(dir, {"--json", "--connect", address(), "--record", recording});
    ASSERT_TRUE(server.accept());
    ASSERT_TRUE(server.send(Kiss({Beacon(1), EscapedBeacon(2)})));
    std::vector<nlohmann::json> streamed{nextRecord(*decoder), nextRecord(*decoder)};
    std::this_thread::sleep_for(1100ms);  // the next frame falls in another second: a second stamp
    ASSERT_TRUE(server.send(Kiss({Beacon(3)})));
    streamed.push_back(nextRecord(*decoder));
    server.dropClient();
    ASSERT_EQ(decoder->wait(), 0) << decoder->err();

    const Bytes bytes = ReadBytes(recording);
    ASSERT_GE(bytes.size(), earlier.size());
    EXPECT_TRUE(std::equal(earlier.begin(), earlier.end(), bytes.begin())) << "the old frames stay first";

    auto reader = StartDecoder(dir, {"--json", recording});
    ASSERT_EQ(reader->wait(), 0) << reader->err();
    const auto reread = JsonLines(reader->rest());
    ASSERT_EQ(reread.size(), 4u);
    EXPECT_EQ(reread[0]["rx_time"], "2017-07-11 12:34:56");
    for (std::size_t i = 0; i < streamed.size(); ++i) {
        nlohmann::json expected = streamed[i];
        expected["record"] = static_cast<int>(i) + 2;
        EXPECT_EQ(reread[i + 1], expected) << "record " << i + 2;
        EXPECT_TRUE(LooksLikeStamp(streamed[i])) << streamed[i];
    }
    EXPECT_NE(streamed[0]["rx_time"], streamed[2]["rx_time"]);
}

// SIGINT and SIGTERM end a run cleanly: every record decoded is out, the
// recording holds every complete frame, and the status is 0.
TEST_F(LiveDecodeTest, AStopSignalEndsTheRunWithEverythingWritten)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        const std::string recording = dir.path("stopped-" + std::to_string(signal) + ".kss");
        auto decoder = StartDecoder(dir, {"--json", "--connect", address(), "--record", recording});
        ASSERT_TRUE(server.accept());
        const Bytes partial = Kiss({Beacon(2)});
        ASSERT_TRUE(server.send(Concat({Kiss({Beacon(1)}), Bytes(partial.begin(), partial.begin() + 20)})));
        const nlohmann::json line = nextRecord(*decoder);
        decoder->signal(signal);
        EXPECT_EQ(decoder->wait(), 0) << signal << ": " << decoder->err();
        EXPECT_EQ(decoder->rest(), "") << signal;

        auto reader = StartDecoder(dir, {"--json", recording});
        ASSERT_EQ(reader->wait(), 0);
        EXPECT_EQ(JsonLines(reader->rest()), std::vector<nlohmann::json>{line}) << signal;
    }
}

TEST_F(LiveDecodeTest, AnIpv6ServerIsReachedInBrackets)
{
    KissTestServer v6(AF_INET6);
    if (v6.port() == 0)
        GTEST_SKIP() << "this machine has no IPv6 loopback address";
    auto decoder = StartDecoder(dir, {"--json", "--connect", "[::1]:" + std::to_string(v6.port())});
    ASSERT_TRUE(v6.accept());
    ASSERT_TRUE(v6.send(Kiss({Beacon(6)})));
    EXPECT_EQ(nextRecord(*decoder)["fields"]["Timestamp"], 6);
    v6.dropClient();
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
}

// An address without a port reaches the usual KISS port, 8001, as the
// window proposes; where that port is taken, the test is skipped.
TEST_F(LiveDecodeTest, AnAddressWithoutAPortReachesPort8001)
{
    std::string notFree;
    for (const auto& [family, address] : {std::pair<int, const char*>{AF_INET, "127.0.0.1"}, {AF_INET6, "[::1]"}}) {
        KissTestServer usual(family, 8001);
        if (usual.port() == 0) {
            notFree += std::string(" ") + address;
            continue;
        }
        auto decoder = StartDecoder(dir, {"--json", "--connect", address});
        ASSERT_TRUE(usual.accept()) << address << ": " << decoder->err();
        ASSERT_TRUE(usual.send(Kiss({Beacon(8)})));
        EXPECT_EQ(nextRecord(*decoder)["fields"]["Timestamp"], 8) << address;
        usual.dropClient();
        EXPECT_EQ(decoder->wait(), 0) << address << ": " << decoder->err();
        EXPECT_NE(decoder->err().find(std::string("Connected to ") + address + ":8001"), std::string::npos)
            << decoder->err();
    }
    if (!notFree.empty())
        GTEST_SKIP() << "port 8001 is not free on" << notFree;
}

// "-" reads standard input and writes each record at once, as a pipe from a
// KISS client or a serial port needs; the bytes are decoded as a file's.
TEST_F(LiveDecodeTest, StandardInputIsDecodedAsItArrives)
{
    auto decoder = StartDecoder(dir, {"-"});
    const Bytes first = Concat({Text("noise"), Kiss({samples::StampFrame("2017-07-11 12:34:56"), Beacon(1)})});
    ASSERT_TRUE(decoder->write(first));
    std::string csv;
    for (int i = 0; i < 2; ++i) {  // the header and beacon 1, before the input ends
        const auto line = decoder->readLine();
        ASSERT_TRUE(line) << decoder->err();
        csv += *line;
    }
    const Bytes rest = Kiss({EscapedBeacon(2)});
    ASSERT_TRUE(decoder->write(Bytes(rest.begin(), rest.begin() + 30)));
    ASSERT_TRUE(decoder->write(Bytes(rest.begin() + 30, rest.end())));
    decoder->closeInput();
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_EQ(csv + decoder->rest(), FileCsv(dir, Concat({first, rest})));

    auto waiting = StartDecoder(dir, {"--json", "-"});
    ASSERT_TRUE(waiting->write(Kiss({Beacon(3)})));
    ASSERT_TRUE(waiting->readLine());
    waiting->signal(SIGTERM);
    EXPECT_EQ(waiting->wait(), 0) << "a stop signal while standard input is silent";
}

// Counting each beacon once names standard input "-", as on the command
// line, and a FIFO by its name, beside the files of the same load.
TEST_F(LiveDecodeTest, StreamsAreNamedAsGivenWhenCountingOnce)
{
    const std::string file = dir.write("a.kss", Kiss({Beacon(1), Beacon(2)}));
    const std::string fifo = dir.path("b.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto decoder = StartDecoder(dir, {"--unique", "--json", fifo, file, "-"});
    ASSERT_TRUE(decoder->write(Kiss({Beacon(1), Beacon(1)})));
    decoder->closeInput();
    const int writer = openFifoWriter(fifo, *decoder);
    ASSERT_GE(writer, 0);
    const Bytes radio = Kiss({Beacon(2)});
    EXPECT_EQ(::write(writer, radio.data(), radio.size()), static_cast<ssize_t>(radio.size()));
    ::close(writer);
    ASSERT_EQ(decoder->wait(), 0) << decoder->err();

    const auto records = JsonLines(decoder->rest());
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["heard_by"], nlohmann::json({"-", "-", "a.kss"})) << "standard input comes first";
    EXPECT_EQ(records[1]["heard_by"], nlohmann::json({"a.kss", "b.fifo"}));
}

// A named FIFO among the files is read as it is written, like standard
// input, and its writer keeps its pipe until it closes it.
TEST_F(LiveDecodeTest, ANamedFifoIsDecodedAsItArrives)
{
    const std::string fifo = dir.path("radio.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto decoder = StartDecoder(dir, {"--json", fifo});
    const int writer = openFifoWriter(fifo, *decoder);
    ASSERT_GE(writer, 0);
    ::fcntl(writer, F_SETFL, 0);
    const Bytes first = Kiss({Beacon(1)});
    ASSERT_EQ(::write(writer, first.data(), first.size()), static_cast<ssize_t>(first.size()));
    EXPECT_EQ(nextRecord(*decoder)["fields"]["Timestamp"], 1);
    const Bytes second = Kiss({Beacon(2)});
    EXPECT_EQ(::write(writer, second.data(), second.size()), static_cast<ssize_t>(second.size()));
    ::close(writer);
    EXPECT_EQ(decoder->wait(), 0) << decoder->err();
    EXPECT_EQ(JsonLines(decoder->rest()).size(), 1u);
}

}  // namespace
}  // namespace norvane::testing
