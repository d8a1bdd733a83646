// Submission to a frame-sharing server: a queue of 100,000 frames drained by
// norvane-decode to a local server (frames per second, peak memory against a
// queue of 10,000), and the time from a live frame's arrival to its record on
// standard output with submission on against off, side by side. A third
// argument names another build of norvane-decode (the build before a
// change), measured in turn with this one.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "sinks/submission/submission_form.h"
#include "sinks/submission/submission_queue.h"
#include "samples/beacon_log.h"
#include "tests/live/child_process.h"
#include "tests/live/kiss_test_server.h"
#include "tests/sinks/submission/submission_test_server.h"

namespace {

using namespace std::chrono;
using norvane::testing::ChildProcess;
using norvane::testing::KissTestServer;
using norvane::testing::SubmissionTestServer;

// Sorts its own copy, then takes the middle value, or the mean of the two middle values when the
// count is even: {7,1,5,3} sorts to {1,3,5,7} and gives (3+5)/2 = 4.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// mkdtemp fills in the XXXXXX of the pattern in place and creates the folder; when it fails, the
// result is an empty string.
std::string TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "norvane-sids-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : "";
}

// Options that turn submission on with a fixed station and the test server's URL; callers append
// them after the decoder's own arguments.
std::vector<std::string> Station(const std::string& url)
{
    return {"--submit",  "--callsign", "DL0ABC", "--latitude", "49.73145", "--longitude",
            "8.95564",   "--norad",    "99999",  "--sids-url", url};
}

// The timestamp field carries `id`, so each id gives a beacon with its own content.
std::vector<std::uint8_t> BeaconFrame(std::uint32_t id)
{
    norvane::samples::BeaconContent content;
    content.timestamp = id;
    return norvane::samples::BeaconFrame(content);
}

// Uppercase hex, two digits per byte, starting from the second byte because the loop begins at 1:
// {0x00, 0xAB, 0x05} gives "AB05".
std::string Hex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 1; i < bytes.size(); ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xF];
    }
    return text;
}

// One drain's results: wall time of the child, its peak resident memory as wait4 reports it, and
// how many frames the server took.
struct Drain {
    double seconds = 0;
    long peakKiB = 0;
    std::size_t taken = 0;
};

// A queue of `frames` frames left by an earlier run, drained by a run on an
// empty recording.
Drain DrainQueue(const std::string& decoderPath, std::size_t frames)
{
    const std::string home = TempDir();
    norvane::SubmissionStation station;
    station.callsign = "DL0ABC";
    station.latitude = 49.73145;
    station.longitude = 8.95564;
    station.noradId = 99999;
    {
        // The queue lives only in this block, so its object is gone before the decoder is started
        // on the same folder.
        norvane::SubmissionQueue queue;
        std::error_code error;
        queue.open(home + "/norvane-decoder", error);
        for (std::size_t i = 0; i < frames; ++i)
            queue.append(norvane::SubmissionFormBody(station, Hex(BeaconFrame(static_cast<std::uint32_t>(i))),
                                               1797157293000 + static_cast<std::int64_t>(i), "0.2"),
                         error);
    }
    // Constructing the temporary ofstream creates an empty recording, so the decoder has no frames
    // of its own and what it sends comes from the queue.
    const std::string empty = home + "/empty.kss";
    std::ofstream{empty};

    SubmissionTestServer server;
    server.keepCountOnly();
    std::vector<std::string> args{decoderPath};
    const auto more = Station(server.url());
    args.insert(args.end(), more.begin(), more.end());
    args.push_back(empty);
    Drain drain;
    // The clock starts before fork, so the time covers the whole child, from exec to exit.
    const auto start = steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        ::setenv("XDG_STATE_HOME", home.c_str(), 1);
        // Standard output and error go to /dev/null, so writing output does not weigh on the drain
        // rate.
        const int null = ::open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails; _exit ends the child without running the parent's exit
        // handlers or destructors.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 both reaps the child and fills `usage`; on Linux ru_maxrss is in KiB, which main
    // divides by 1024 for MiB.
    wait4(pid, &status, 0, &usage);
    drain.seconds = duration<double>(steady_clock::now() - start).count();
    drain.peakKiB = usage.ru_maxrss;
    drain.taken = server.takenCount();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return drain;
}

// Median microseconds from a beacon's send to its record on standard output.
double FrameToOutput(const std::string& decoderPath, bool submit, SubmissionTestServer& server, std::uint32_t firstId,
                     int frames, milliseconds gap)
{
    // Each frame is timed from just before its send until the decoder's next line arrives; the
    // first failed send or read ends the run, and the median covers only the frames that came out.
    const std::string home = TempDir();
    KissTestServer kiss;
    std::vector<std::string> args{decoderPath, "--json", "--connect",
                                  "127.0.0.1:" + std::to_string(kiss.port())};
    if (submit) {
        const auto more = Station(server.url());
        args.insert(args.end(), more.begin(), more.end());
    }
    // With no output path given, the child's standard output is kept for readLine.
    ChildProcess decoder(args, home + "/stderr.txt", "", {"XDG_STATE_HOME=" + home});
    std::vector<double> micros;
    if (kiss.accept()) {
        for (int i = 0; i < frames; ++i) {
            std::vector<std::uint8_t> bytes;
            norvane::samples::AppendKiss(bytes, BeaconFrame(firstId + static_cast<std::uint32_t>(i)));
            // The clock starts after the KISS framing is built, so only sending and decoding are
            // timed.
            const auto start = steady_clock::now();
            if (!kiss.send(bytes) || !decoder.readLine())
                break;
            micros.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
            std::this_thread::sleep_for(gap);
        }
    }
    kiss.dropClient();
    decoder.wait();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    // A short run still yields the median of what it got, so it is reported here.
    if (micros.size() != static_cast<std::size_t>(frames))
        std::fprintf(stderr, "frame-to-output run ended early (%zu frames)\n", micros.size());
    return micros.empty() ? 0 : Median(micros);
}

}  // namespace

// Arguments: the number of runs of each measurement (3), and the pause
// between two live frames in milliseconds (50: twenty frames a second, far
// more than a station hears; 5 puts the sending of each frame on top of the
// decoding of the next).
int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
    const milliseconds gap{argc > 2 ? std::atoi(argv[2]) : 50};
    // The build under test comes first; a third argument adds another build, which is measured in
    // the same rounds.
    std::vector<std::pair<std::string, std::string>> decoders{{"norvane-decode", NORVANE_DECODE_PATH}};
    if (argc > 3)
        decoders.push_back({"baseline", argv[3]});
    const std::size_t count = decoders.size();

    std::printf("Draining a queue left by an earlier run (medians of %d runs):\n", rounds);
    for (const std::size_t frames : {std::size_t{10'000}, std::size_t{100'000}}) {
        std::vector<std::vector<double>> rates(count), peaks(count);
        // Within each round every decoder runs once, so all builds share the same stretch of the
        // machine.
        for (int r = 0; r < rounds; ++r)
            for (std::size_t d = 0; d < count; ++d) {
                const Drain drain = DrainQueue(decoders[d].second, frames);
                if (drain.taken != frames)
                    std::fprintf(stderr, "  only %zu of %zu frames taken\n", drain.taken, frames);
                // Frames per second is the count taken over the child's wall time: 100,000 frames
                // in 2.5 s gives 40,000.
                rates[d].push_back(static_cast<double>(drain.taken) / drain.seconds);
                peaks[d].push_back(static_cast<double>(drain.peakKiB) / 1024.0);
            }
        for (std::size_t d = 0; d < count; ++d)
            std::printf("  %s, %7zu frames: %8.0f frames/s, peak memory %.1f MiB\n", decoders[d].first.c_str(), frames,
                        Median(rates[d]), Median(peaks[d]));
    }

    constexpr int kFrames = 200;
    SubmissionTestServer server;
    server.keepCountOnly();
    std::vector<std::vector<double>> off(count), on(count), ratios(count);
    // The id moves by two runs' worth after every pair, so no beacon of the whole benchmark
    // repeats another's timestamp.
    std::uint32_t id = 0;
    for (int r = 0; r < rounds; ++r)
        for (std::size_t d = 0; d < count; ++d) {
            // The order alternates, so that a slower half of the run weighs on both.
            const bool onFirst = r % 2 == 1;
            const double first = FrameToOutput(decoders[d].second, onFirst, server, id, kFrames, gap);
            const double second = FrameToOutput(decoders[d].second, !onFirst, server, id + kFrames, kFrames, gap);
            id += 2 * kFrames;
            off[d].push_back(onFirst ? second : first);
            on[d].push_back(onFirst ? first : second);
            // Each round's own ratio is kept, so main can print the median of the ratios next to
            // the ratio of the medians.
            ratios[d].push_back(on[d].back() / off[d].back());
        }
    std::printf("Frame to output, %d beacons a run, %lld ms apart (medians of %d runs each):\n", kFrames,
                static_cast<long long>(gap.count()), rounds);
    for (std::size_t d = 0; d < count; ++d)
        std::printf("  %s: submission off %.0f us, on %.0f us, on/off %.2f (median of the rounds' ratios %.2f)\n",
                    decoders[d].first.c_str(), Median(off[d]), Median(on[d]), Median(on[d]) / Median(off[d]),
                    Median(ratios[d]));
    // One server serves every run with submission on; with one build and 3 rounds of 200 beacons,
    // a full count is 600.
    std::printf("  %zu frames submitted\n", server.takenCount());
    return 0;
}
