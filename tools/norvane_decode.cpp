// Command-line decoder: reads log files (KISS logs, the frame exports and
// saved answers of a ground-station network), standard input or a KISS server
// and hands each record to the destinations its options choose: standard
// output, as the CSV file's bytes, as CSV with receive times, as JSON Lines or
// as the line protocol of a time-series database, as soon as it is decoded;
// such a database; frame submission.
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include <QLocale>

#include "cli/decode_options.h"
#include "cli/influx_credentials.h"
#include "cli/influx_upload.h"
#include "cli/option_file.h"
#include "cli/station_check.h"
#include "cli/submission_run.h"
#include "decoder/decode_targets.h"
#include "decoder/field_table.h"
#include "decoder/file_order.h"
#include "decoder/huge_pages.h"
#include "decoder/information_field.h"
#include "decoder/kiss_reader.h"
#include "decoder/kiss_recording.h"
#include "decoder/live_feed.h"
#include "decoder/log_file_reader.h"
#include "live/kiss_client.h"
#include "live/stop_signal.h"
#include "live/watched_fd_source.h"
#include "output/decimal_separator.h"
#include "sinks/record_release.h"
#include "sinks/text_sink.h"

namespace {

using norvane::DecodeOptions;
using namespace std::chrono_literals;

// A stop gives each server one last try of this long, and ends the program
// at the latest this long after the signal, whatever a server does: a
// service manager waits a while and then kills, losing what memory holds.
constexpr auto kLastTry = 2s;
constexpr unsigned kLongestStopSeconds = 5;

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

// One run of the program: the sinks its options chose, built once, and the
// load that feeds them.
class DecodeRun {
public:
    // `influxCredentials`: who the points are sent as, with --influx-url.
    DecodeRun(const DecodeOptions& options, const norvane::InfluxCredentials& influxCredentials);

    // Decodes the files or the connection; the exit status.
    int run();

private:
    int decodeFiles();
    int decodeConnection();
    // The input has ended (a stop signal among the ways): the destinations
    // finish and say what they sent and what waits; the exit status.
    int finish(int decodeStatus);
    // Stop signals end the input cleanly, and the program within
    // kLongestStopSeconds.
    static void TakeStopSignals();
    int outputFailed() const;
    // What the read decoded so far goes to the sinks; false when one failed.
    bool drain() { return release_.drain(state_); }

    // Releases what each read piece decoded and stops the read when a sink
    // failed or a stop signal came.
    class DrainingMonitor : public norvane::ReadMonitor {
    public:
        explicit DrainingMonitor(DecodeRun& run) : run_(run) {}
        bool KeepReading(std::uint64_t, std::optional<std::uint64_t>) override
        {
            // What the piece decoded is out before a stop ends the read.
            return run_.drain() && !norvane::StopSignal::stopped();
        }

    private:
        DecodeRun& run_;
    };

    class ClientEvents : public norvane::KissClientEvents {
    public:
        explicit ClientEvents(DecodeRun& run) : run_(run) {}
        void status(const std::string& text) override { std::fprintf(stderr, "norvane-decode: %s\n", text.c_str()); }
        bool received() override { return run_.drain(); }
        // Records held for their copies go once settled, also when nothing
        // more arrives (the sinks' failure ends the client at the next piece).
        void quiet() override { run_.release_.releaseSettled(run_.state_); }
        // The load starts with the first connection (the CSV header comes
        // with it), so that a server that cannot be reached leaves the output
        // empty.
        bool connected() override
        {
            if (started_)
                return true;
            started_ = true;
            run_.sinks_.loadStarted(run_.state_, norvane::LoadKind::Live);
            run_.sinks_.inputStarted(run_.state_, run_.liveInput_);
            return !run_.text_ || run_.text_->ok();
        }

    private:
        DecodeRun& run_;
        bool started_ = false;
    };

    const DecodeOptions& options_;
    norvane::TelemetryState state_;
    norvane::WindowOps noWindow_;
    norvane::RecordSinks sinks_;
    norvane::RecordRelease release_{sinks_};
    std::unique_ptr<norvane::TextSink> text_;
    std::unique_ptr<norvane::InfluxUpload> upload_;
    std::unique_ptr<norvane::SubmissionRun> submission_;
    norvane::InputStart liveInput_;
    // Who heard what this station receives and its own recordings ("": the
    // names of its files and servers).
    const std::string station_;
};

void DecodeRun::TakeStopSignals()
{
    norvane::StopSignal::Install();
    norvane::StopSignal::EndAtLatest(
        kLongestStopSeconds, 0,
        "norvane-decode: stopping took 5 s; ending now (what was not sent waits on disk for the next run)\n");
}

DecodeRun::DecodeRun(const DecodeOptions& options, const norvane::InfluxCredentials& influxCredentials)
    : options_(options), station_(norvane::StationName(options))
{
    state_.CountEachBeaconOnce = options.unique;
    if (options.unique) {
        // Records leave the store as they are released or held.
        state_.Copies.setBatched(true);
        if (options.server)
            release_.settleCopiesLive();  // a load without end: copies are told apart by time
        else
            state_.Copies.setTableHint(norvane::AdviseHugePages);
    }
    if (options.server || !options.influxUrl.empty() || options.submission.submit)
        TakeStopSignals();
    norvane::InitFieldTable(state_, noWindow_);

    static char outBuffer[1 << 16];
    std::setvbuf(stdout, outBuffer, _IOFBF, sizeof outBuffer);
    if (options.influxUrl.empty()) {
        using Format = norvane::TextSink::Format;
        const Format format = options.json       ? Format::JsonLines
                              : options.csvTimes ? Format::CsvTimes
                              : options.influx   ? Format::InfluxLines
                                                 : Format::Csv;
        text_ = std::make_unique<norvane::TextSink>(stdout, format,
                                                    norvane::DecimalSeparatorByte(QLocale::system()), state_);
        sinks_.add(*text_);
    } else {
        upload_ = std::make_unique<norvane::InfluxUpload>(state_, options.influxUrl,
                                                          options.influxDb.value_or("norvane"), influxCredentials,
                                                          options.server.has_value(), options.recordPath);
        sinks_.add(upload_->sink());
    }
    // Decoding goes on when submission cannot start; Start says why.
    if (options.submission.submit) {
        submission_ = norvane::SubmissionRun::Start(options.submission, options.recordPath);
        if (submission_)
            sinks_.add(submission_->sink());
    }
}

int DecodeRun::run() { return finish(options_.server ? decodeConnection() : decodeFiles()); }

int DecodeRun::finish(int decodeStatus)
{
    // After a stop signal each destination gets one last try, cut off at
    // the deadline, and keeps what it could not deliver for the next run;
    // their finish then only tells how it went.
    const bool stopped = norvane::StopSignal::stopped();
    if (stopped)
        sinks_.stop(std::chrono::steady_clock::now() + kLastTry);
    if (submission_)
        submission_->finish();
    const int status = upload_ ? upload_->finish(decodeStatus) : decodeStatus;
    // A station stopped by its service manager has done its work: what
    // waits is on disk, and the next run sends it.
    return stopped ? decodeStatus : status;
}

int DecodeRun::outputFailed() const
{
    // A refusal of the database has been told already.
    if (upload_ && !upload_->refusal().empty())
        return 1;
    std::fprintf(stderr, "norvane-decode: writing to standard output failed: %s\n", std::strerror(errno));
    return 1;
}

int DecodeRun::decodeFiles()
{
    std::vector<std::string> files = options_.files;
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
    sinks_.loadStarted(state_, norvane::LoadKind::Files);
    if (text_ && !text_->ok())
        return outputFailed();
    if (options_.unique)
        state_.Copies.ExpectBeacons(MostBeaconsIn(files));

    const norvane::DecodeTargets targets(noWindow_, sinks_);
    DrainingMonitor monitor(*this);
    bool readFailed = false;
    for (const std::string& path : files) {
        state_.InputPath = path;
        norvane::InputStart input = norvane::FileInputStart(path, state_.RecordCount + 1);
        // Who heard a stream's beacons: the station, for what it received
        // itself, else the name as given, "-" for standard input (a log
        // file's reader sets it too). A frame export keeps the name of the
        // file that gathered other stations' frames.
        const bool heardHere = !station_.empty() && input.ownRecording;
        if (heardHere)
            input.name = station_;
        state_.SourceName = input.name;
        state_.ObserverText.clear();
        sinks_.inputStarted(state_, input);
        norvane::ReadResult read;
        // A FIFO or a device (a serial port) is a KISS stream shown as it
        // arrives, like standard input; telling log forms apart would wait
        // for more of it first.
        std::error_code ignored;
        const bool regular = path != "-" && std::filesystem::is_regular_file(path, ignored);
        if (text_)
            text_->setFlushEachLine(!regular);
        release_.setLive(!regular);
        if (path == "-") {
            TakeStopSignals();
            norvane::WatchedFdSource stream(0, false);
            read = norvane::ReadKiss(state_, stream, targets, &monitor);
        } else {
            std::string skipped;
            // A KISS log of the station's own is read as the KISS log it
            // was found to be, under the station's name.
            read = regular && !heardHere
                       ? norvane::ReadLogFile(state_, path, targets, norvane::FileKinds::Any, &monitor, &skipped)
                       : norvane::ReadKissFile(state_, path, targets, norvane::FileKinds::Any, &monitor);
            if (!skipped.empty())
                std::fprintf(stderr, "norvane-decode: %s\n", skipped.c_str());
        }
        if (read.end == norvane::ReadEnd::Stopped && norvane::StopSignal::stopped())
            break;  // a stop signal while points go to a database: send what was decoded
        if (!drain() || read.end == norvane::ReadEnd::Stopped)
            return outputFailed();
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
    if (!release_.finishLoad(state_))
        return outputFailed();
    return readFailed ? 1 : 0;
}

int DecodeRun::decodeConnection()
{
    std::unique_ptr<norvane::KissRecordingFile> recording;
    if (!options_.recordPath.empty()) {
        std::error_code error;
        recording = norvane::KissRecordingFile::Open(options_.recordPath, error);
        if (!recording) {
            std::fprintf(stderr, "norvane-decode: %s could not be written: %s\n", options_.recordPath.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    if (text_)
        text_->setFlushEachLine(true);
    release_.setLive(true);
    // Who heard the frames: the station, else the recording, which can be
    // sent again later as the same points, else the server.
    state_.SourceName = !station_.empty()            ? station_
                        : options_.recordPath.empty() ? options_.server->text()
                                                      : norvane::FileNameOf(options_.recordPath);
    liveInput_.path = options_.recordPath.empty() ? options_.server->text() : options_.recordPath;
    liveInput_.name = state_.SourceName;
    liveInput_.times = norvane::ReceiveTimes::FromArrival;

    norvane::LiveFeed feed(state_, norvane::DecodeTargets(noWindow_, sinks_), recording.get());
    ClientEvents events(*this);
    const norvane::ClientResult result = norvane::RunKissClient(*options_.server, options_.retry, feed, events);
    const bool written = release_.finishLoad(state_);
    switch (result.end) {
    case norvane::ClientEnd::ServerClosed:
        std::fprintf(stderr, "norvane-decode: connection to %s closed by the server\n",
                     options_.server->text().c_str());
        break;
    case norvane::ClientEnd::Stopped:
        break;
    case norvane::ClientEnd::NotConnected:
        std::fprintf(stderr, "norvane-decode: %s\n", result.problem.c_str());
        return 1;
    case norvane::ClientEnd::ConnectionLost:
        std::fprintf(stderr, "norvane-decode: connection to %s lost: %s\n", options_.server->text().c_str(),
                     result.problem.c_str());
        return 1;
    case norvane::ClientEnd::RecordingFailed:
        std::fprintf(stderr, "norvane-decode: %s could not be written: %s\n", options_.recordPath.c_str(),
                     recording->error().message().c_str());
        return 1;
    case norvane::ClientEnd::Ended:
        return outputFailed();
    }
    return written ? 0 : outputFailed();
}

}  // namespace

int main(int argc, char** argv)
{
    // The options of a config file come before the command line's own.
    // The form of the output is one choice: --json on the command line
    // replaces a file's influx-url (the dry run of a station's settings).
    const std::vector<norvane::ReplacingOptions> replacing = {
        {{"json", "csv-times", "influx", "influx-url"},
         {"json", "csv-times", "influx", "influx-url", "influx-db", "influx-user", "influx-password-file"}}};
    norvane::ConfigMerge config(argc, argv, norvane::kDecodeUsage, replacing);
    // Both are mistakes in the settings, told in a line.
    if (config.problem() != norvane::ConfigMerge::Problem::None) {
        std::fprintf(stderr, "norvane-decode: %s\n", config.message().c_str());
        return norvane::kSettingsErrorStatus;
    }
    const norvane::ParsedDecodeOptions parsed = norvane::ParseDecodeOptions(config.argc(), config.argv());
    if (parsed.exitStatus)
        return *parsed.exitStatus;
    if (parsed.options.check)
        return norvane::CheckStation(parsed.options, stdout);
    norvane::InfluxCredentials influxCredentials;
    if (!parsed.options.influxUrl.empty()) {
        // A password file that cannot be used is a mistake in the settings,
        // told before any input is read.
        const norvane::InfluxCredentialsRead credentials =
            norvane::ReadInfluxCredentials(parsed.options.influxUser, parsed.options.influxPasswordFile);
        if (!credentials.problem.empty()) {
            std::fprintf(stderr, "norvane-decode: %s\n", credentials.problem.c_str());
            return norvane::kSettingsErrorStatus;
        }
        influxCredentials = credentials.credentials;
    }
    DecodeRun run(parsed.options, influxCredentials);
    return run.run();
}
