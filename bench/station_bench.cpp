// Frame to output at a station: norvane-decode connected to a KISS server
// that sends a beacon every few milliseconds, recording every frame, once
// with no destination (CSV on standard output) and once with both
// destinations on (submission to a local frame-sharing server and InfluxDB,
// a real influxd started here). Per frame, the time from the KISS server's
// send to its output: the record's line on standard output, or, with the
// destinations on, its point appended to the InfluxDB queue on disk (the
// moment the file grows past the point's line, seen through inotify; the
// record is taken once the append is synced right after). The two run in
// turn, the order alternating from round to round so that a slower stretch
// of the machine weighs on both; medians of the rounds' medians, the 90th
// percentile of all frames, and both against none.
//
//   station_bench [rounds] [gap-ms]     (5 rounds of 200 beacons, 5 ms apart)
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "samples/beacon_log.h"
#include "tests/live/child_process.h"
#include "tests/live/influx_test_server.h"
#include "tests/live/kiss_test_server.h"
#include "tests/sinks/submission/submission_test_server.h"

namespace {

using namespace std::chrono;
using norvane::testing::ChildProcess;
using norvane::testing::InfluxTestServer;
using norvane::testing::KissTestServer;
using norvane::testing::SubmissionTestServer;

constexpr int kFrames = 200;
// A frame whose output does not come in this time is counted as missed.
constexpr milliseconds kOutputTimeout{2000};

double Median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Percentile90(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 9 / 10)];
}

std::string TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "norvane-station-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) ? pattern : "";
}

std::vector<std::string> Station(const std::string& sidsUrl, const std::string& influxUrl)
{
    return {"--submit",   "--callsign",  "DL0ABC",   "--latitude", "49.73145",  "--longitude", "8.95564",
            "--norad",    "99999",       "--sids-url", sidsUrl,    "--influx-url", influxUrl};
}

// The beacon's "timestamp" field carries `id`, so that its output names it.
std::vector<std::uint8_t> KissBeacon(std::uint32_t id)
{
    norvane::samples::BeaconContent content;
    content.timestamp = id;
    std::vector<std::uint8_t> bytes;
    norvane::samples::AppendKiss(bytes, norvane::samples::BeaconFrame(content));
    return bytes;
}

// Follows the InfluxDB queue file that a run appends its points to. The
// sender empties the file once the server has everything, so each look
// reads what was appended since the last one, from the top after an emptying.
class PointsFileWatch {
public:
    ~PointsFileWatch()
    {
        if (file_ >= 0)
            ::close(file_);
        if (notify_ >= 0)
            ::close(notify_);
    }

    // Waits for the queue folder under the state folder, the one made for
    // the run's server and database.
    bool open(const std::string& stateHome, milliseconds timeout)
    {
        const std::string influx = stateHome + "/norvane-decoder/influx";
        const auto until = steady_clock::now() + timeout;
        std::string points;
        while (points.empty() && steady_clock::now() < until) {
            std::error_code error;
            for (const auto& entry : std::filesystem::directory_iterator(influx, error))
                if (std::filesystem::is_regular_file(entry.path() / "points", error))
                    points = (entry.path() / "points").string();
            if (points.empty())
                std::this_thread::sleep_for(milliseconds(5));
        }
        if (points.empty())
            return false;
        notify_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
        file_ = ::open(points.c_str(), O_RDONLY | O_CLOEXEC);
        return notify_ >= 0 && file_ >= 0 && ::inotify_add_watch(notify_, points.c_str(), IN_MODIFY) >= 0;
    }

    // Waits until the point of beacon `id` is in the file.
    bool waitForPoint(std::uint32_t id, milliseconds timeout)
    {
        const auto until = steady_clock::now() + timeout;
        while (!readNewLines(id)) {
            const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
            pollfd watch{notify_, POLLIN, 0};
            if (left <= 0 || ::poll(&watch, 1, static_cast<int>(left) + 1) <= 0)
                return false;
            char events[4096];
            while (::read(notify_, events, sizeof events) > 0) {
            }
        }
        return true;
    }

private:
    // True when a line appended since the last look is the point of `id`.
    bool readNewLines(std::uint32_t id)
    {
        struct stat info {};
        if (::fstat(file_, &info) != 0)
            return false;
        const auto size = static_cast<std::uint64_t>(info.st_size);
        if (emptiedSinceLastLook(size)) {
            offset_ = 0;
            partial_.clear();
            lastLine_.clear();
        }
        char chunk[65536];
        while (offset_ < size) {
            const ssize_t got = ::pread(file_, chunk, std::min<std::uint64_t>(sizeof chunk, size - offset_),
                                        static_cast<off_t>(offset_));
            if (got <= 0)
                break;
            partial_.append(chunk, static_cast<std::size_t>(got));
            offset_ += static_cast<std::uint64_t>(got);
        }
        bool found = false;
        for (std::size_t end; (end = partial_.find('\n')) != std::string::npos; partial_.erase(0, end + 1)) {
            lastLine_ = partial_.substr(0, end + 1);
            const std::size_t field = lastLine_.find(",timestamp=");
            found = found || (field != std::string::npos && std::strtoul(lastLine_.c_str() + field + 11, nullptr, 10) == id);
        }
        if (!partial_.empty())
            lastLine_.clear();
        return found;
    }

    // Points are alike in length: an emptying followed by the next append
    // can leave the size as it was, but not the last line seen.
    bool emptiedSinceLastLook(std::uint64_t size) const
    {
        if (size < offset_)
            return true;
        if (lastLine_.empty())
            return false;
        std::string there(lastLine_.size(), '\0');
        return ::pread(file_, there.data(), there.size(), static_cast<off_t>(offset_ - there.size())) !=
                   static_cast<ssize_t>(there.size()) ||
               there != lastLine_;
    }

    int notify_ = -1;
    int file_ = -1;
    std::uint64_t offset_ = 0;
    std::string partial_;
    std::string lastLine_;  // the whole line that ends at offset_, if one does
};

struct Run {
    std::vector<double> micros;  // per frame that came out
    int missed = 0;
};

// One run of `kFrames` beacons from `firstId`, `gap` apart after each output:
// with both destinations when `influxUrl` is given, else with none.
Run FrameToOutput(const std::string& sidsUrl, const std::string& influxUrl, std::uint32_t firstId, milliseconds gap)
{
    const bool destinations = !influxUrl.empty();
    const std::string home = TempDir();
    KissTestServer kiss;
    std::vector<std::string> args{NORVANE_DECODE_PATH, "--connect", "127.0.0.1:" + std::to_string(kiss.port()),
                                  "--record", home + "/station.kss"};
    if (destinations) {
        const auto more = Station(sidsUrl, influxUrl);
        args.insert(args.end(), more.begin(), more.end());
    }
    ChildProcess decoder(args, home + "/stderr.txt", destinations ? home + "/stdout.txt" : "",
                         {"XDG_STATE_HOME=" + home});
    PointsFileWatch points;
    Run run;
    const bool ready = kiss.accept() && (!destinations || points.open(home, seconds(10)));
    for (int i = 0; ready && i < kFrames; ++i) {
        const std::uint32_t id = firstId + static_cast<std::uint32_t>(i);
        const auto start = steady_clock::now();
        if (!kiss.send(KissBeacon(id)))
            break;
        bool out = false;
        if (destinations) {
            out = points.waitForPoint(id, kOutputTimeout);
        } else {
            // CSV starts with its header line.
            std::optional<std::string> line;
            while ((line = decoder.readLine(kOutputTimeout)) && line->rfind("COM identifier", 0) == 0) {
            }
            out = line.has_value();
        }
        if (out)
            run.micros.push_back(duration<double, std::micro>(steady_clock::now() - start).count());
        else
            ++run.missed;
        std::this_thread::sleep_for(gap);
    }
    if (!ready)
        std::fprintf(stderr, "station_bench: the run did not start: %s\n", decoder.err().c_str());
    kiss.dropClient();
    if (decoder.wait() != 0)
        std::fprintf(stderr, "station_bench: the run failed: %s\n", decoder.err().c_str());
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return run;
}

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const milliseconds gap{argc > 2 ? std::atoi(argv[2]) : 5};
    if (!norvane::testing::InfluxdInstalled()) {
        std::fprintf(stderr, "station_bench: influxd is not installed (apt-get install influxdb)\n");
        return 1;
    }
    InfluxTestServer influx;
    if (!influx.start() || influx.execute("CREATE DATABASE norvane").status != 200) {
        std::fprintf(stderr, "station_bench: influxd did not start: %s\n", influx.log().c_str());
        return 1;
    }
    SubmissionTestServer sids;
    sids.keepCountOnly();

    std::vector<double> noneMedians, bothMedians, ratios, noneAll, bothAll;
    int missed = 0;
    std::uint32_t id = 1;
    for (int r = 0; r < rounds; ++r) {
        Run none, both;
        for (const bool destinations : {r % 2 == 1, r % 2 == 0}) {
            (destinations ? both : none) = FrameToOutput(sids.url(), destinations ? influx.url() : "", id, gap);
            id += kFrames;
        }
        missed += none.missed + both.missed;
        noneMedians.push_back(Median(none.micros));
        bothMedians.push_back(Median(both.micros));
        ratios.push_back(bothMedians.back() / noneMedians.back());
        noneAll.insert(noneAll.end(), none.micros.begin(), none.micros.end());
        bothAll.insert(bothAll.end(), both.micros.begin(), both.micros.end());
        std::printf("  round %d: none %.0f us, both %.0f us, both/none %.2f\n", r + 1, noneMedians.back(),
                    bothMedians.back(), ratios.back());
    }
    const double none = Median(noneMedians), both = Median(bothMedians);
    std::printf("Frame to output at a station, %d beacons a run, %lld ms apart, recorded (medians of %d rounds):\n",
                kFrames, static_cast<long long>(gap.count()), rounds);
    std::printf("  none (CSV on standard output):               median %6.0f us, 90th percentile %6.0f us\n", none,
                Percentile90(noneAll));
    std::printf("  both (submission, InfluxDB queue on disk):   median %6.0f us, 90th percentile %6.0f us\n", both,
                Percentile90(bothAll));
    std::printf("  both/none %.2f (median of the rounds' ratios %.2f; goal at most 1.30), 90th percentiles %.2f\n",
                both / none, Median(ratios), Percentile90(bothAll) / Percentile90(noneAll));
    // Every beacon of the runs with both destinations should have reached both servers.
    std::printf("  of %d beacons: %zu frames submitted, %zu points in InfluxDB; %d outputs missed\n",
                rounds * kFrames, sids.takenCount(), influx.count("norvane"), missed);
    return missed == 0 ? 0 : 1;
}
