// Command-line decoder: reads log files (KISS logs, the frame exports and
// saved answers of a ground-station network), standard input or a KISS server
// and writes each record, as the CSV file's bytes, as CSV with receive
// times, as JSON Lines or as the line protocol of a time-series database, to standard output as soon as it
// is decoded, or sends the points to such a database.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <QLocale>

#include "cli/option_file.h"
#include "decoder/field_table.h"
#include "decoder/file_order.h"
#include "decoder/huge_pages.h"
#include "decoder/information_field.h"
#include "decoder/kiss_reader.h"
#include "decoder/kiss_recording.h"
#include "decoder/live_feed.h"
#include "decoder/log_file_reader.h"
#include "decoder/version.h"
#include "live/host_port.h"
#include "live/influx_upload.h"
#include "live/kiss_client.h"
#include "live/stop_signal.h"
#include "live/watched_fd_source.h"
#include "output/decimal_separator.h"
#include "output/json_lines.h"
#include "output/record_output.h"
#include "tools/sids_options.h"

namespace {

constexpr const char* kUsage =
    "usage: norvane-decode [--json | --csv-times | --influx] [--unique] FILE...\n"
    "       norvane-decode [--json | --csv-times | --influx] --connect HOST[:PORT] [--record FILE] [--retry]\n"
    "       norvane-decode --influx-url URL [--influx-db NAME] [--unique] FILE...\n"
    "       norvane-decode --influx-url URL [--influx-db NAME] --connect HOST[:PORT] ...\n"
    "       norvane-decode --submit --callsign CALL --latitude DEG --longitude DEG\n"
    "                      --norad ID [--sids-url URL] (--connect HOST[:PORT] ... | FILE...)\n"
    "Decodes the COM beacons in log files, read as one load in name order, or\n"
    "received from a KISS server, and writes each record to standard output as\n"
    "soon as it is decoded. KISS logs, frame exports (lines of time|hex) and\n"
    "saved JSON answers of the network are told apart by content.\n"
    "\n"
    "  FILE               a log; - reads a KISS stream from standard input\n"
    "                     (a file named - is ./-)\n"
    "  --json             one JSON object per record (JSON Lines) instead of CSV\n"
    "  --csv-times        CSV for spreadsheets instead: commas, a quoted header,\n"
    "                     columns record, rx_time (ISO 8601 UTC), link_path and\n"
    "                     the fields, numbers as --json writes them\n"
    "  --unique           count each beacon once: keep the first of equal beacons;\n"
    "                     with --json, \"heard_by\" names who heard each copy\n"
    "                     (the records are then written after the whole load)\n"
    "  --influx           one point per record in InfluxDB line protocol\n"
    "  --influx-url URL   send the points to the InfluxDB server at URL, e.g.\n"
    "                     http://127.0.0.1:8086, instead of standard output; user\n"
    "                     and password from INFLUX_USERNAME and INFLUX_PASSWORD\n"
    "  --influx-db NAME   the database to write to (default norvane)\n"
    "  --connect HOST[:PORT]  receive frames from a KISS TCP server, e.g.\n"
    "                     127.0.0.1:8001 or [::1]:8001, until it closes;\n"
    "                     port 8001 when none is given\n"
    "  --record FILE      with --connect: append every frame received, and the\n"
    "                     receive time of each second, to this KISS log (a\n"
    "                     regular file, made when the first frame comes)\n"
    "  --retry            with --connect: when the server cannot be reached or\n"
    "                     closes, try again after 1, 2, 4, ... up to 30 s\n"
    "  --submit           submit every beacon frame to SatNOGS DB as well: live\n"
    "                     frames with their arrival time, a recording's with its\n"
    "                     receive times; through a queue kept in\n"
    "                     $XDG_STATE_HOME/norvane-decoder (~/.local/state/...)\n"
    "  --callsign CALL    with --submit: this station's callsign\n"
    "  --latitude DEG     with --submit: the station's latitude, decimal degrees,\n"
    "                     north positive\n"
    "  --longitude DEG    with --submit: its longitude, east positive\n"
    "  --norad ID         with --submit: the satellite's NORAD catalogue number\n"
    "  --sids-url URL     with --submit: where to submit (default\n"
    "                     https://db.satnogs.org/api/telemetry/)\n"
    "  --config FILE      read long options from FILE, a line each: the option's\n"
    "                     name, = and its value (yes or no for an option without\n"
    "                     one), e.g. connect = 127.0.0.1:8001; # starts a\n"
    "                     comment line; the command line wins over the file\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "SIGINT or SIGTERM ends a connection or standard input cleanly: what was\n"
    "decoded is written, the recording is closed, and the exit status is 0.\n";

struct Options {
    bool json = false;
    bool csvTimes = false;
    bool unique = false;
    std::vector<std::string> files;
    std::optional<norvane::HostPort> server;
    std::string recordPath;
    bool retry = false;
    bool influx = false;
    std::string influxUrl;
    std::optional<std::string> influxDb;
    norvane::SidsOptions sids;
};

// Set while points go to a database: a refusal there has been told already.
norvane::InfluxUpload* sending = nullptr;
// Set while beacons are submitted to the satellite database.
norvane::SidsRun* submitting = nullptr;

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "norvane-decode: %s\n%s", problem.c_str(), kUsage);
    return 2;
}

// Writes what each read piece decoded and stops the read when output fails.
class DrainingMonitor : public norvane::ReadMonitor {
public:
    DrainingMonitor(norvane::TelemetryState& state, norvane::RecordOutput& output) : state_(state), output_(output) {}
    bool KeepReading(std::uint64_t, std::optional<std::uint64_t>) override
    {
        // What the piece decoded is written before a stop ends the read.
        const bool written = output_.drain(state_);
        if (submitting)
            submitting->submitPending();
        return written && !norvane::StopSignal::stopped();
    }

private:
    norvane::TelemetryState& state_;
    norvane::RecordOutput& output_;
};

class ClientOutput : public norvane::KissClientEvents {
public:
    ClientOutput(norvane::TelemetryState& state, norvane::RecordOutput& output) : state_(state), output_(output) {}
    void status(const std::string& text) override { std::fprintf(stderr, "norvane-decode: %s\n", text.c_str()); }
    bool received() override
    {
        const bool written = output_.drain(state_);
        if (submitting)
            submitting->submitPending();
        return written;
    }
    // The CSV header comes with the first connection, so that a server that
    // cannot be reached leaves the output empty.
    bool connected() override
    {
        if (headerWritten_)
            return true;
        headerWritten_ = true;
        return output_.writeHeader(state_);
    }

private:
    norvane::TelemetryState& state_;
    norvane::RecordOutput& output_;
    bool headerWritten_ = false;
};

int OutputFailed()
{
    if (sending && !sending->refusal().empty())
        return 1;
    std::fprintf(stderr, "norvane-decode: writing to standard output failed: %s\n", std::strerror(errno));
    return 1;
}

// A bound on the beacons that the files hold: each takes a frame and a frame
// end in a KISS log, and more in any other form. Streams add none.
std::size_t MostBeaconsIn(const std::vector<std::string>& files)
{
    std::uintmax_t bytes = 0;
    for (const std::string& path : files) {
        std::error_code error;
        if (path == "-" || !std::filesystem::is_regular_file(path, error))
            continue;
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (!error)
            bytes += size;
    }
    return static_cast<std::size_t>(bytes / (norvane::kBeaconFrameLength + 1));
}

int DecodeFiles(const Options& options, norvane::TelemetryState& state, norvane::RecordOutput& output)
{
    std::vector<std::string> files = options.files;
    norvane::SortChoice(files);
    // Every file is opened once before anything is written, so that a
    // missing one gives no partial output. A FIFO is left alone: opening it
    // waits for its writer, and closing it again would end the writer's pipe.
    for (const std::string& path : files) {
        std::error_code error;
        if (path == "-" || std::filesystem::status(path, error).type() == std::filesystem::file_type::fifo)
            continue;
        if (!norvane::FdSource::Open(path, norvane::FileKinds::Any, error)) {
            std::fprintf(stderr, "norvane-decode: cannot open '%s': %s\n", path.c_str(), error.message().c_str());
            return 1;
        }
    }
    if (!output.writeHeader(state))
        return OutputFailed();
    if (options.unique)
        state.Copies.ExpectBeacons(MostBeaconsIn(files));

    norvane::WindowOps noWindow;
    norvane::WindowOps& window = submitting ? submitting->window() : noWindow;
    DrainingMonitor monitor(state, output);
    bool readFailed = false;
    for (const std::string& path : files) {
        state.InputPath = path;
        // Who heard a stream's beacons: the name as given, "-" for standard
        // input (a log file's reader sets it too).
        state.SourceName = norvane::FileNameOf(path);
        // Counting each beacon once writes its points when the load ends, as one input.
        if (!options.unique)
            output.startInput();
        if (submitting)
            submitting->startFile(path);
        norvane::ReadResult read;
        if (path == "-") {
            norvane::StopSignal::Install();
            output.setFlushEachLine(true);
            norvane::WatchedFdSource input(0, false);
            read = norvane::ReadKiss(state, input, window, &monitor);
        } else {
            // A FIFO or a device (a serial port) is a KISS stream shown as it
            // arrives, like standard input; telling log forms apart would wait
            // for more of it first.
            std::error_code ignored;
            const bool regular = std::filesystem::is_regular_file(path, ignored);
            output.setFlushEachLine(!regular);
            std::string skipped;
            read = regular ? norvane::ReadLogFile(state, path, window, norvane::FileKinds::Any, &monitor, &skipped)
                           : norvane::ReadKissFile(state, path, window, norvane::FileKinds::Any, &monitor);
            if (!skipped.empty())
                std::fprintf(stderr, "norvane-decode: %s\n", skipped.c_str());
        }
        if (read.end == norvane::ReadEnd::Stopped && norvane::StopSignal::stopped())
            break;  // a stop signal while points go to a database: send what was decoded
        if (!output.drain(state) || read.end == norvane::ReadEnd::Stopped)
            return OutputFailed();
        if (read.error == std::errc::operation_canceled)
            break;  // a stop signal: what was decoded is out, and that is all
        if (read.end == norvane::ReadEnd::NotOpened || read.end == norvane::ReadEnd::ReadFailed) {
            const char* what = read.end == norvane::ReadEnd::NotOpened ? "opening" : "reading";
            std::fprintf(stderr, "norvane-decode: %s '%s' failed: %s\n", what, path.c_str(),
                         read.error.message().c_str());
            readFailed = true;
            break;
        }
    }
    output.finishLoad(state);
    if (!output.flush())
        return OutputFailed();
    return readFailed ? 1 : 0;
}

int DecodeConnection(const Options& options, norvane::TelemetryState& state, norvane::RecordOutput& output)
{
    norvane::StopSignal::Install();
    std::unique_ptr<norvane::KissRecordingFile> recording;
    if (!options.recordPath.empty()) {
        std::error_code error;
        recording = norvane::KissRecordingFile::Open(options.recordPath, error);
        if (!recording) {
            std::fprintf(stderr, "norvane-decode: %s could not be written: %s\n", options.recordPath.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    output.setFlushEachLine(true);
    // Who heard the frames: the recording, which can be sent again later as
    // the same points, else the server.
    state.SourceName = options.recordPath.empty() ? options.server->text() : norvane::FileNameOf(options.recordPath);

    norvane::WindowOps noWindow;
    if (submitting)
        submitting->startLive();
    norvane::LiveFeed feed(state, submitting ? submitting->window() : noWindow, recording.get());
    ClientOutput events(state, output);
    const norvane::ClientResult result = norvane::RunKissClient(*options.server, options.retry, feed, events);
    const bool written = output.drain(state) && output.flush();
    switch (result.end) {
    case norvane::ClientEnd::ServerClosed:
        std::fprintf(stderr, "norvane-decode: connection to %s closed by the server\n", options.server->text().c_str());
        break;
    case norvane::ClientEnd::Stopped:
        break;
    case norvane::ClientEnd::NotConnected:
        std::fprintf(stderr, "norvane-decode: %s\n", result.problem.c_str());
        return 1;
    case norvane::ClientEnd::ConnectionLost:
        std::fprintf(stderr, "norvane-decode: connection to %s lost: %s\n", options.server->text().c_str(),
                     result.problem.c_str());
        return 1;
    case norvane::ClientEnd::RecordingFailed:
        std::fprintf(stderr, "norvane-decode: %s could not be written: %s\n", options.recordPath.c_str(),
                     recording->error().message().c_str());
        return 1;
    case norvane::ClientEnd::Ended:
        return OutputFailed();
    }
    return written ? 0 : OutputFailed();
}

}  // namespace

int main(int argc, char** argv)
{
    // The options of a config file come before the command line's own.
    norvane::ConfigMerge config(argc, argv, kUsage);
    if (config.problem() == norvane::ConfigMerge::Problem::Usage)
        return UsageError(config.message());
    if (config.problem() == norvane::ConfigMerge::Problem::File) {
        std::fprintf(stderr, "norvane-decode: %s\n", config.message().c_str());
        return 1;
    }
    argc = config.argc();
    argv = config.argv();

    Options options;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (optionsDone || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help") {
            return std::fputs(kUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : OutputFailed();
        } else if (arg == "--version") {
            const bool shown = std::printf("norvane-decode %s (%s)\n", norvane::kVersion, norvane::kReleaseDate) > 0;
            return shown && std::fflush(stdout) == 0 ? 0 : OutputFailed();
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--csv-times") {
            options.csvTimes = true;
        } else if (arg == "--influx") {
            options.influx = true;
        } else if (arg == "--influx-url" && hasValue) {
            options.influxUrl = argv[++i];
            if (!norvane::IsInfluxUrl(options.influxUrl))
                return UsageError("--influx-url takes the server's address, http://HOST:PORT or https://...");
        } else if (arg == "--influx-db" && hasValue) {
            options.influxDb = argv[++i];
            if (options.influxDb->empty())
                return UsageError("--influx-db needs a database name");
        } else if (arg == "--unique") {
            options.unique = true;
        } else if (arg == "--retry") {
            options.retry = true;
        } else if (arg == "--connect" && hasValue) {
            options.server = norvane::ParseHostPort(argv[++i]);
            if (!options.server)
                return UsageError(std::string("'") + argv[i] + "' is not HOST[:PORT] ([ADDRESS][:PORT] for IPv6)");
        } else if (arg == "--record" && hasValue) {
            options.recordPath = argv[++i];
            if (options.recordPath.empty())
                return UsageError("--record needs a file name");
        } else if (std::string problem; norvane::ReadSidsOption(argc, argv, i, options.sids, problem) !=
                                        norvane::OptionRead::NotMine) {
            if (!problem.empty())
                return UsageError(problem);
        } else {
            return UsageError("unknown option '" + arg + "'");
        }
    }
    if (options.server && !options.files.empty())
        return UsageError("--connect takes no files");
    if (options.server && options.unique)
        return UsageError("--unique goes with files");
    if (!options.server && (options.retry || !options.recordPath.empty()))
        return UsageError("--record and --retry go with --connect");
    if (options.json && (options.influx || !options.influxUrl.empty()))
        return UsageError("--json goes without --influx and --influx-url");
    if (options.csvTimes && (options.json || options.influx || !options.influxUrl.empty()))
        return UsageError("--csv-times goes without --json, --influx and --influx-url");
    if (options.influxDb && options.influxUrl.empty())
        return UsageError("--influx-db goes with --influx-url");
    if (!options.server && options.files.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }

    norvane::TelemetryState state;
    state.CountEachBeaconOnce = options.unique;
    if (options.unique) {
        // Records leave the store as they are written or held.
        state.Copies.setBatched(true);
        state.Copies.setTableHint(norvane::AdviseHugePages);
    }
    norvane::WindowOps noWindow;
    norvane::InitFieldTable(state, noWindow);
    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    using Format = norvane::RecordOutput::Format;
    const Format format = options.json                                       ? Format::JsonLines
                          : options.csvTimes                                 ? Format::CsvTimes
                          : options.influx || !options.influxUrl.empty() ? Format::InfluxLines
                                                                           : Format::Csv;
    norvane::RecordOutput output(stdout, format, norvane::DecimalSeparatorByte(QLocale::system()), state);
    std::unique_ptr<norvane::InfluxUpload> upload;
    if (!options.influxUrl.empty()) {
        // A stop ends the input; what was decoded is still sent.
        norvane::StopSignal::Install();
        upload = std::make_unique<norvane::InfluxUpload>(options.influxUrl, options.influxDb.value_or("norvane"),
                                                         options.server.has_value(), options.recordPath);
        output.setSink(upload->sink());
        sending = upload.get();
    }
    // Decoding goes on when submission cannot start; Start says why.
    std::unique_ptr<norvane::SidsRun> sids = options.sids.submit ? norvane::SidsRun::Start(options.sids, state) : nullptr;
    submitting = sids.get();
    const int status = options.server ? DecodeConnection(options, state, output) : DecodeFiles(options, state, output);
    if (sids)
        sids->finish();
    return upload ? upload->finish(status) : status;
}
