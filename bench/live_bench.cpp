// The window connected to a KISS server that another process runs on
// 127.0.0.1: how long a frame takes from the socket to the panel, whether the
// window stays responsive under a flood of frames, and the memory it takes
// per beacon beside a file load of the same recording.
//
//   live_bench [SECONDS] [RATE]     a flood of RATE frames/s (10000) for SECONDS (60)
//
// Each measurement runs in a child process of its own, so that its peak
// resident memory is its own. Every beacon carries the monotonic time at which
// the server wrote it, so the window can tell each record's age when the
// value box showing it is painted.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>

#include "child_output.h"
#include "decoder/huge_pages.h"
#include "samples/beacon_log.h"
#include "ui/live/live_connection.h"
#include "ui/main_window.h"
#include "ui/user_prompts.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kShownField = 15;  // Packets sent: its box is watched for paints
constexpr int kTimeField = 14;   // counters 0..3 carry the send time, 16 bits each

std::int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

double ThreadCpuMillis()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<std::size_t>(p * static_cast<double>(v.size())))];
}

void AppendBeacon(std::vector<std::uint8_t>& out, std::uint16_t sequence)
{
    norvane::samples::BeaconContent b;
    const auto sent = static_cast<std::uint64_t>(NowNs());
    for (int i = 0; i < 4; ++i)
        b.counters[static_cast<std::size_t>(i == 0 ? 0 : i + 1)] = static_cast<std::uint16_t>(sent >> (16 * i));
    b.counters[1] = sequence;
    norvane::samples::AppendKiss(out, norvane::samples::BeaconFrame(b));
}

bool WriteAll(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The server process: one client; `rate` frames a second for `seconds`,
// written in batches every 2 ms; rate 0 sends one frame every 20 ms, 300 times.
[[noreturn]] void Serve(int listener, int seconds, int rate)
{
    const int client = ::accept(listener, nullptr, nullptr);
    std::uint16_t sequence = 0;
    if (rate == 0) {
        for (int i = 0; i < 300; ++i) {
            std::vector<std::uint8_t> one;
            AppendBeacon(one, ++sequence);
            WriteAll(client, one);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } else {
        const auto start = Clock::now();
        std::int64_t sent = 0;
        std::vector<std::uint8_t> batch;
        for (;;) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            const std::int64_t total = static_cast<std::int64_t>(seconds) * rate;
            const auto due = std::min(total, static_cast<std::int64_t>(elapsed * rate));
            if (sent == total)
                break;
            batch.clear();
            for (; sent < due; ++sent)
                AppendBeacon(batch, ++sequence);
            if (!WriteAll(client, batch))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ::close(client);
    _exit(0);
}

// The window, connected until the server closes. Prints: frames received,
// median and 90th percentile panel latency (ms); median, 99th percentile and
// longest gap between ticks of a 5 ms timer, the CPU time within that longest
// gap and the most CPU time within any gap (ms); one chart redraw of all
// records (ms); and the number of gaps over 100 ms.
int LiveChild(int argc, char** argv, int seconds, int rate, const char* recording)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return 1;
    const pid_t server = fork();
    if (server == 0)
        Serve(listener, seconds, rate);
    ::close(listener);

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    norvane::TelemetryState state;
    state.Records.setBlockHint(norvane::AdviseHugePages);  // as the program does
    norvane::Form1 window(state);
    window.show();
    QApplication::processEvents();

    auto* live = window.findChild<norvane::LiveConnection*>();
    auto* navigator = window.findChild<QScrollBar*>("HScroll1");
    auto* box = window.findChild<QLineEdit*>(QStringLiteral("Text1_%1").arg(kShownField));

    std::vector<double> latencies;
    int measured = 0;
    struct PaintWatch : QObject {
        std::function<void()> onPaint;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::Paint)
                onPaint();
            return false;
        }
    } watch;
    watch.onPaint = [&] {
        const int n = navigator->value();
        if (n < 1 || n > state.RecordCount || n == measured)
            return;
        measured = n;
        const auto& values = state.record(n).Values;
        std::uint64_t sent = 0;
        for (int i = 0; i < 4; ++i)
            sent |= static_cast<std::uint64_t>(values[static_cast<std::size_t>(kTimeField + (i == 0 ? 0 : i + 1))])
                    << (16 * i);
        latencies.push_back(static_cast<double>(NowNs() - static_cast<std::int64_t>(sent)) / 1e6);
    };
    box->installEventFilter(&watch);

    // The process's own CPU time in each gap tells a stall of the window's
    // making from time the machine gave to other programs.
    std::vector<double> gaps, gapsCpu;
    auto lastTick = Clock::now();
    double lastCpu = ThreadCpuMillis();
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const auto now = Clock::now();
        gaps.push_back(std::chrono::duration<double, std::milli>(now - lastTick).count());
        lastTick = now;
        const double cpu = ThreadCpuMillis();
        gapsCpu.push_back(cpu - lastCpu);
        lastCpu = cpu;
        if (live->state() == norvane::LiveConnection::State::WaitingToRetry) {
            live->Stop();
            QApplication::quit();
        }
    });
    live->Start({"127.0.0.1", ntohs(address.sin_port), QString::fromLocal8Bit(recording)});
    lastTick = Clock::now();
    lastCpu = ThreadCpuMillis();
    ticker.start(5);
    QApplication::exec();
    waitpid(server, nullptr, 0);

    // One chart redraw of every record, as the last ones of the flood were drawn.
    const auto chartStart = Clock::now();
    window.RedrawChart();
    window.findChild<QWidget*>("clientArea")->repaint();
    const double chart = std::chrono::duration<double, std::milli>(Clock::now() - chartStart).count();

    const auto longest = std::max_element(gaps.begin(), gaps.end());
    const double longestGap = longest == gaps.end() ? 0.0 : *longest;
    const double longestGapCpu = longest == gaps.end() ? 0.0 : gapsCpu[static_cast<std::size_t>(longest - gaps.begin())];
    std::printf("%d %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %d\n", state.RecordCount, Median(latencies),
                Percentile(latencies, 0.9), Median(gaps), Percentile(gaps, 0.99), longestGap, longestGapCpu,
                gapsCpu.empty() ? 0.0 : *std::max_element(gapsCpu.begin(), gapsCpu.end()), chart,
                static_cast<int>(std::count_if(gaps.begin(), gaps.end(), [](double g) { return g > 100; })));
    return 0;
}

class OneChoice : public norvane::UserPrompts {
public:
    explicit OneChoice(QString path) : path_(std::move(path)) {}
    std::optional<QStringList> ChooseLogFiles(QWidget*, const QString&) override { return QStringList{path_}; }
    void ShowMessage(QWidget*, const QString&, QMessageBox::Icon) override {}

private:
    QString path_;
};

// The same recording opened as a file, for the memory beside it.
int FileChild(int argc, char** argv, const char* recording)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    norvane::TelemetryState state;
    state.Records.setBlockHint(norvane::AdviseHugePages);
    norvane::Form1 window(state);
    window.setPrompts(std::make_unique<OneChoice>(QString::fromLocal8Bit(recording)));
    window.show();
    QApplication::processEvents();
    window.MenuFileOpen_Click();
    window.findChild<QWidget*>("clientArea")->repaint();
    std::printf("%d 0 0 0 0 0 0 0 0 0\n", state.RecordCount);
    return 0;
}

struct Result {
    int records = 0;
    double latency = 0, latency90 = 0, gap = 0, gap99 = 0, gapMax = 0, gapMaxCpu = 0, cpuInGapMax = 0, chart = 0;
    int longGaps = 0;
    long peakKiB = 0;
};

bool RunChild(const std::vector<std::string>& args, Result& result)
{
    norvane::bench::ChildOutput output;
    if (!norvane::bench::RunForOutput(args, output))
        return false;
    const std::string& text = output.text;
    result.peakKiB = output.peakKiB;
    return std::sscanf(text.c_str(), "%d %lf %lf %lf %lf %lf %lf %lf %lf %d", &result.records, &result.latency,
                       &result.latency90, &result.gap, &result.gap99, &result.gapMax, &result.gapMaxCpu,
                       &result.cpuInGapMax, &result.chart, &result.longGaps) == 10;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && std::string(argv[1]) == "--live")
        return LiveChild(argc, argv, std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
    if (argc == 3 && std::string(argv[1]) == "--file")
        return FileChild(argc, argv, argv[2]);

    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 60;
    const int rate = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10000;
    char dir[] = "/tmp/live-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string self = argv[0];
    const std::string quiet = std::string(dir) + "/quiet.kss";
    const std::string flood = std::string(dir) + "/flood.kss";

    Result single, busy, file;
    if (!RunChild({self, "--live", "0", "0", quiet}, single) ||
        !RunChild({self, "--live", std::to_string(seconds), std::to_string(rate), flood}, busy) ||
        !RunChild({self, "--file", flood}, file))
        return 1;

    std::printf("one frame every 20 ms: %d frames, frame -> panel painted: median %.2f ms, 90th percentile %.2f ms\n",
                single.records, single.latency, single.latency90);
    std::printf("%d frames/s for %d s: %d of %d frames decoded; frame -> panel median %.2f ms (90th %.2f ms)\n", rate,
                seconds, busy.records, rate * seconds, busy.latency, busy.latency90);
    std::printf("  event loop, 5 ms timer: median gap %.2f ms, 99th percentile %.2f ms, longest %.2f ms"
                " (%.2f ms of it this program's CPU), %d gaps over 100 ms\n",
                busy.gap, busy.gap99, busy.gapMax, busy.gapMaxCpu, busy.longGaps);
    std::printf("  most CPU time the window used between two ticks: %.2f ms; one chart redraw of all records: %.2f ms\n",
                busy.cpuInGapMax, busy.chart);
    std::printf("  peak memory: live %.1f MiB, the recording opened as a file %.1f MiB (%d records)\n",
                static_cast<double>(busy.peakKiB) / 1024, static_cast<double>(file.peakKiB) / 1024, file.records);
    std::remove(quiet.c_str());
    std::remove(flood.c_str());
    rmdir(dir);
    return 0;
}
