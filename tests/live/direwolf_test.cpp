// End to end with a real KISS server: Dire Wolf decodes generated audio of
// beacons, with no sound card, and hands the frames to norvane-decode over
// TCP. Both run in a private network namespace, since Dire Wolf listens on
// every interface and has no setting for one address.
#include <gtest/gtest.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/socket.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "live_fixtures.h"

namespace norvane::testing {
namespace {

using namespace std::chrono_literals;

constexpr int kKissPort = 8001;
constexpr int kBeacons = 12;

std::string FindProgram(const std::string& name)
{
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
    std::string folder;
    while (std::getline(path, folder, ':')) {
        const std::string candidate = folder + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return "";
}

// The monitor text that gen_packets turns into one packet: every byte of
// the information field written as <0xNN>, and no line end.
std::string MonitorText(const Bytes& frame)
{
    std::string text = "NV0SAT>CQ:";
    char byte[8];
    for (std::size_t i = 17; i < frame.size(); ++i) {
        std::snprintf(byte, sizeof byte, "<0x%02x>", frame[i]);
        text += byte;
    }
    return text;
}

Bytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

bool ServerListens(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool listening = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return listening;
}

// Beacons that differ in every field group, one of them with bytes that KISS
// must escape.
std::vector<Bytes> PassBeacons()
{
    std::vector<Bytes> frames;
    for (int i = 0; i < kBeacons; ++i) {
        samples::BeaconContent b;
        b.timestamp = 1700000000u + static_cast<std::uint32_t>(i) * 10u;
        b.reboots = static_cast<std::uint16_t>(17 + i);
        b.powerRaw = {static_cast<std::uint16_t>(2731 + i), static_cast<std::uint16_t>(3540 - i), 0, 65535};
        b.rssi = static_cast<std::int16_t>(-100 - i);
        b.rssiNoise = -121;
        b.mcuTemp = static_cast<std::int8_t>(i - 5);
        b.paTemp = 20;
        b.counters = {310, static_cast<std::uint16_t>(4202 + i), 860, 23, 2, 0};
        b.orbitTime = static_cast<std::uint8_t>(i);
        b.timeslotEnd = i == 3 ? 0xC0 : 15;
        b.timeslotStart = i == 3 ? 0xDB : 12;
        frames.push_back(samples::BeaconFrame(b));
    }
    return frames;
}

TEST(DirewolfTest, EveryBeaconOfTheAudioArrivesDecodedAsFromAFile)
{
    const std::string direwolf = FindProgram("direwolf"), genPackets = FindProgram("gen_packets");
    ASSERT_FALSE(direwolf.empty() || genPackets.empty()) << "direwolf is not installed (scripts/install-deps.sh)";
    if (::unshare(CLONE_NEWNET) != 0)
        GTEST_SKIP() << "no private network namespace (needs root): " << std::strerror(errno);
    ASSERT_EQ(std::system("ip link set lo up"), 0);

    std::signal(SIGPIPE, SIG_IGN);  // a Dire Wolf that dies fails the test, not the test program

    ScratchDir dir;
    const std::vector<Bytes> frames = PassBeacons();
    Bytes audio;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const std::string text = dir.write("beacon.txt", Text(MonitorText(frames[i])));
        const std::string wav = dir.path("beacon.wav");
        ChildProcess make({genPackets, "-o", wav, text}, dir.path("gen_packets.txt"), dir.path("gen_packets.out"));
        ASSERT_EQ(make.wait(), 0) << make.err();
        const Bytes samples = ReadBytes(wav);
        audio.insert(audio.end(), samples.begin(), samples.end());
    }
    audio.resize(audio.size() + 44100 * 2, 0);  // a second of silence lets the last frame through

    const std::string config = dir.write("direwolf.conf", Text("ADEVICE stdin null\n"
                                                               "ARATE 44100\n"
                                                               "ACHANNELS 1\n"
                                                               "CHANNEL 0\n"
                                                               "MYCALL N0CALL\n"
                                                               "MODEM 1200\n"
                                                               "AGWPORT 0\n"
                                                               "KISSPORT " + std::to_string(kKissPort) + "\n"));
    ChildProcess server({direwolf, "-c", config, "-t", "0", "-"}, dir.path("direwolf.txt"), dir.path("direwolf.out"));
    ASSERT_TRUE(server.started());
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!ServerListens(kKissPort) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(ServerListens(kKissPort)) << "Dire Wolf did not start: " << server.err();

    const std::string recording = dir.path("pass.kss");
    auto decoder = StartDecoder(dir, {"--json", "--connect", "127.0.0.1:" + std::to_string(kKissPort), "--record",
                                      recording});
    ASSERT_TRUE(decoder->waitForErr("Connected to")) << decoder->err();
    ASSERT_TRUE(server.write(audio));
    server.closeInput();  // at the end of its input Dire Wolf closes, and so does the decoder
    ASSERT_EQ(decoder->wait(30s), 0) << decoder->err();
    server.wait();

    const auto streamed = JsonLines(decoder->rest());
    Bytes sent;
    for (const Bytes& frame : frames)
        samples::AppendKiss(sent, frame);
    const auto expected = FileRecords(dir, sent);
    ASSERT_EQ(streamed.size(), expected.size()) << "every beacon of the audio arrives";
    for (std::size_t i = 0; i < streamed.size(); ++i) {
        EXPECT_EQ(Decoded(streamed[i]), Decoded(expected[i])) << "beacon " << i + 1;
        EXPECT_TRUE(LooksLikeStamp(streamed[i])) << streamed[i];
    }

    auto reader = StartDecoder(dir, {"--json", recording});
    ASSERT_EQ(reader->wait(), 0);
    EXPECT_EQ(JsonLines(reader->rest()), streamed) << "the recording gives the records that were shown";
}

}  // namespace
}  // namespace norvane::testing
