// The main window at scale: opening a log until panel, navigator and chart
// are drawn, stepping the navigator and selecting a field, and peak memory.
//
//   window_bench [RUNS]          measures logs of 100,000 and 1,000,000 beacons,
//                                then 1,000,000 beacons in one file against 150
//
// Every run is a child process of its own (this program with --child), so
// that its peak resident memory is its own; the figures are medians. The
// decoding core alone (--core) reads the same log in alternate runs, so the
// window's share of a load shows beside it.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <QAbstractSlider>
#include <QApplication>
#include <QDir>
#include <QRadioButton>
#include <QScrollBar>

#include "child_output.h"
#include "decoder/huge_pages.h"
#include "decoder/log_file_reader.h"
#include "samples/beacon_log.h"
#include "ui/main_window.h"
#include "ui/user_prompts.h"

namespace {

using Clock = std::chrono::steady_clock;

double MillisSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double CpuMillis()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Chooses the log, or every log in it when it is a folder.
class OneChoice : public norvane::UserPrompts {
public:
    explicit OneChoice(QString path) : path_(std::move(path)) {}
    std::optional<QStringList> ChooseLogFiles(QWidget*, const QString&) override
    {
        const QDir folder(path_);
        if (!folder.exists())
            return QStringList{path_};
        QStringList paths;
        for (const QString& name : folder.entryList(QDir::Files))
            paths << folder.filePath(name);
        return paths;
    }
    void ShowMessage(QWidget*, const QString&, QMessageBox::Icon) override {}

private:
    QString path_;
};

// The decoding core alone on the same log, for the window's share of a load.
int CoreChild(const char* log)
{
    norvane::TelemetryState state;
    state.Records.setBlockHint(norvane::AdviseHugePages);  // as the program does
    norvane::WindowOps none;
    const double cpu = CpuMillis();
    const auto start = Clock::now();
    norvane::ReadLogFile(state, log, none);
    std::printf("%.3f %.3f 0 0 0 0 %d\n", MillisSince(start), CpuMillis() - cpu, state.RecordCount);
    return 0;
}

// One run in this process: prints the open's wall and CPU time, and the
// median navigator step and field selection, in milliseconds.
int Child(int argc, char** argv, const char* log)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    norvane::TelemetryState state;
    state.Records.setBlockHint(norvane::AdviseHugePages);  // as the program does
    norvane::Form1 window(state);
    window.setPrompts(std::make_unique<OneChoice>(QString::fromLocal8Bit(log)));
    window.show();
    QApplication::processEvents();
    QWidget* client = window.findChild<QWidget*>("clientArea");

    const double cpu = CpuMillis();
    auto start = Clock::now();
    window.MenuFileOpen_Click();
    client->repaint();  // panel, navigator and chart drawn
    const double open = MillisSince(start);
    const double openCpu = CpuMillis() - cpu;

    auto* navigator = window.findChild<QScrollBar*>("HScroll1");
    std::vector<double> steps, stepsCpu;
    for (int i = 0; i < 20; ++i) {
        const double before = CpuMillis();
        start = Clock::now();
        navigator->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        client->repaint();
        steps.push_back(MillisSince(start));
        stepsCpu.push_back(CpuMillis() - before);
    }
    std::vector<double> selects, selectsCpu;
    for (int field : {6, 10, 12, 15, 2, 4, 3, 7, 9, 13}) {
        const double before = CpuMillis();
        start = Clock::now();
        window.findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(field))->click();
        client->repaint();
        selects.push_back(MillisSince(start));
        selectsCpu.push_back(CpuMillis() - before);
    }
    std::printf("%.3f %.3f %.3f %.3f %.3f %.3f %d\n", open, openCpu, Median(steps), Median(stepsCpu), Median(selects),
                Median(selectsCpu), state.RecordCount);
    return 0;
}

struct Run {
    double open = 0, openCpu = 0, step = 0, stepCpu = 0, select = 0, selectCpu = 0;
    long peakKiB = 0;
    int records = 0;
};

bool RunChild(const char* self, const char* mode, const std::string& log, Run& run)
{
    norvane::bench::ChildOutput output;
    if (!norvane::bench::RunForOutput({self, mode, log}, output))
        return false;
    const std::string& text = output.text;
    run.peakKiB = output.peakKiB;
    return std::sscanf(text.c_str(), "%lf %lf %lf %lf %lf %lf %d", &run.open, &run.openCpu, &run.step, &run.stepCpu,
                       &run.select, &run.selectCpu, &run.records) == 7;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "--child")
        return Child(argc, argv, argv[2]);
    if (argc == 3 && std::string(argv[1]) == "--core")
        return CoreChild(argv[2]);

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    char dir[] = "/tmp/window-bench-XXXXXX";
    if (!mkdtemp(dir)) {
        std::perror("mkdtemp");
        return 1;
    }
    // Wall-clock milliseconds, with the process's CPU milliseconds beside each: on a shared machine the
    // wall clock also counts the time other programs held the processor.
    std::printf("%-7s %8s %4s %8s %8s %8s %8s %8s %8s %8s %8s\n", "", "beacons", "runs", "open", "cpu", "step", "cpu",
                "select", "cpu", "peak MiB", "B/beacon");
    for (int beacons : {100000, 1000000}) {
        const std::string log = std::string(dir) + "/pass-" + std::to_string(beacons) + ".kss";
        {
            const auto bytes = norvane::samples::SamplePass(beacons, 50, 1);
            std::ofstream(log, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        // Window and core alone alternate, so both see the same load on the machine.
        struct Series {
            const char* mode;
            const char* label;
            std::vector<double> open, cpu, step, stepCpu, select, selectCpu, peak;
        } series[] = {{"--child", "window", {}, {}, {}, {}, {}, {}, {}}, {"--core", "core", {}, {}, {}, {}, {}, {}, {}}};
        for (int r = 0; r < runs; ++r)
            for (Series& s : series) {
                Run run;
                if (!RunChild(argv[0], s.mode, log, run) || run.records != beacons) {
                    std::fprintf(stderr, "%s run %d of %d beacons failed\n", s.label, r, beacons);
                    return 1;
                }
                s.open.push_back(run.open);
                s.cpu.push_back(run.openCpu);
                s.step.push_back(run.step);
                s.stepCpu.push_back(run.stepCpu);
                s.select.push_back(run.select);
                s.selectCpu.push_back(run.selectCpu);
                s.peak.push_back(static_cast<double>(run.peakKiB));
            }
        for (const Series& s : series)
            std::printf("%-7s %8d %4d %8.1f %8.1f %8.2f %8.2f %8.2f %8.2f %8.1f %8.0f\n", s.label, beacons, runs,
                        Median(s.open), Median(s.cpu), Median(s.step), Median(s.stepCpu), Median(s.select),
                        Median(s.selectCpu), Median(s.peak) / 1024, Median(s.peak) * 1024 / beacons);
        std::remove(log.c_str());
    }

    // The same beacons in one file and in 150: a load of many files must not
    // cost much more than one file of the same size.
    {
        const int beacons = 1000000, files = 150;
        const auto bytes = norvane::samples::SamplePass(beacons, 50, 1);
        const std::string one = std::string(dir) + "/one.kss", many = std::string(dir) + "/many";
        std::ofstream(one, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        mkdir(many.c_str(), 0700);
        // Cut at FENDs (every frame starts with one), so that no beacon is split.
        std::size_t from = 0;
        for (int i = 0; i < files; ++i) {
            std::size_t to = i + 1 == files ? bytes.size() : bytes.size() * (i + 1) / files;
            while (to < bytes.size() && bytes[to] != 0xC0)
                ++to;
            char name[32];
            std::snprintf(name, sizeof name, "/part-%03d.kss", i);
            std::ofstream(many + name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data() + from), static_cast<std::streamsize>(to - from));
            from = to;
        }
        std::vector<double> oneOpen, manyOpen;
        for (int r = 0; r < runs; ++r) {
            Run a, b;
            if (!RunChild(argv[0], "--child", one, a) || !RunChild(argv[0], "--child", many, b) ||
                a.records != beacons || b.records != beacons) {
                std::fprintf(stderr, "one against many files: run %d failed\n", r);
                return 1;
            }
            oneOpen.push_back(a.open);
            manyOpen.push_back(b.open);
        }
        std::printf("\nopen of %d beacons, medians of %d runs: 1 file %.1f ms, %d files %.1f ms, ratio %.2f\n", beacons,
                    runs, Median(oneOpen), files, Median(manyOpen), Median(manyOpen) / Median(oneOpen));
        std::remove(one.c_str());
        for (int i = 0; i < files; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/part-%03d.kss", i);
            std::remove((many + name).c_str());
        }
        rmdir(many.c_str());
    }
    rmdir(dir);
    return 0;
}
