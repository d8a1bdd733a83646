/*
 * Reads the command-line options for submitting decoded beacons to a satellite database, and runs
 * that submission beside decoding, reporting on standard error. ReadSidsOption takes one argument
 * (and its value) per call, fills the station settings and, for a bad value, a problem text.
 * SidsRun::Start checks the settings and the queue folder first; then startFile or startLive comes
 * before each input, submitPending as beacons complete, and finish once at the end. The beacon tap
 * hands beacons to the submitter the run owns.
 */
#include "sids_options.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "decoder/log_file_reader.h"
#include "live/sids_queue.h"

namespace norvane {
namespace {

void Say(const std::string& text) { std::fprintf(stderr, "norvane-decode: %s\n", text.c_str()); }

// Accepts only text that is wholly a finite number within ±limit, with the limit itself allowed:
// "45.5x" stops at the x and "-91" exceeds 90, so both give nothing.
std::optional<double> Degrees(const char* text, double limit)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

// Whether a file's frames were received here: a KISS log is what this
// program records; exports and answers of the network hold other stations'
// frames, which are theirs to submit.
bool OwnRecording(const std::string& path)
{
    // Standard input, and any path that is not a regular file (a pipe, a device, a missing path),
    // counts as our own recording; the error_code form keeps a failed check from throwing.
    std::error_code error;
    if (path == "-" || !std::filesystem::is_regular_file(path, error))
        return true;
    std::ifstream in(path, std::ios::binary);
    // Only the first 4096 bytes are read; a shorter file shrinks head to what was read, so
    // detection never sees the padding.
    std::string head(4096, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return DetectLogForm(head) == LogForm::Kiss;
}

}  // namespace

// Depends on problem being empty on entry, since the result is Read only when it stays empty;
// other options give NotMine so the caller can try its own.
OptionRead ReadSidsOption(int argc, char** argv, int& i, SidsOptions& options, std::string& problem)
{
    const std::string arg = argv[i];
    if (arg == "--submit") {
        options.submit = true;
        return OptionRead::Read;
    }
    if (arg != "--callsign" && arg != "--latitude" && arg != "--longitude" && arg != "--norad" && arg != "--sids-url")
        return OptionRead::NotMine;
    if (i + 1 >= argc) {
        problem = arg + " needs a value";
        return OptionRead::Bad;
    }
    const char* value = argv[++i];
    SidsStation& station = options.station;
    if (arg == "--callsign") {
        station.callsign = value;
        // A too-long callsign is still stored; the problem text alone makes the result Bad.
        if (station.callsign.size() > kLongestSidsCallsign)
            problem = "--callsign takes at most 45 characters";
    } else if (arg == "--latitude") {
        // A bad value clears the optional, so it also erases an earlier good --latitude.
        station.latitude = Degrees(value, 90);
        if (!station.latitude)
            problem = "--latitude takes decimal degrees from -90 to 90, north positive";
    } else if (arg == "--longitude") {
        station.longitude = Degrees(value, 180);
        if (!station.longitude)
            problem = "--longitude takes decimal degrees from -180 to 180, east positive";
    } else if (arg == "--norad") {
        char* end = nullptr;
        const unsigned long id = std::strtoul(value, &end, 10);
        // strtoul accepts a leading minus and wraps it to a huge value, hence the explicit check;
        // the upper bound fits in 32 bits, so the cast below keeps the number whole.
        if (end == value || *end != '\0' || value[0] == '-' || id == 0 || id > 999999999)
            problem = "--norad takes the satellite's catalogue number";
        else
            station.noradId = static_cast<std::uint32_t>(id);
    } else {
        station.url = value;
        // rfind at position 0 works as a starts-with test.
        if (station.url.rfind("http://", 0) != 0 && station.url.rfind("https://", 0) != 0)
            problem = "--sids-url takes the server's address, http://... or https://...";
    }
    return problem.empty() ? OptionRead::Read : OptionRead::Bad;
}

// Each failure is said on standard error and gives null, so decoding carries on without
// submission.
std::unique_ptr<SidsRun> SidsRun::Start(const SidsOptions& options, const TelemetryState& state)
{
    const std::string missing = MissingSidsSettings(options.station);
    if (!missing.empty()) {
        Say("submission to SatNOGS DB is off until these are set: " + missing);
        return nullptr;
    }
    const std::optional<std::string> dir = DefaultSidsQueueDir();
    if (!dir) {
        Say("submission to SatNOGS DB is off: no folder for its queue (XDG_STATE_HOME or HOME)");
        return nullptr;
    }
    std::string problem;
    std::unique_ptr<SidsSubmitter> submitter = SidsSubmitter::Open(options.station, *dir, Say, problem);
    if (!submitter) {
        Say("submission to SatNOGS DB is off: " + problem);
        return nullptr;
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<SidsRun>(new SidsRun(std::move(submitter), state));
}

// tap_ is built from noWindow_ and *submitter_; the members are declared in that order, so both
// exist before the tap is made.
SidsRun::SidsRun(std::unique_ptr<SidsSubmitter> submitter, const TelemetryState& state)
    : submitter_(std::move(submitter)), tap_(noWindow_, state, *submitter_)
{
}

void SidsRun::startFile(const std::string& path)
{
    std::error_code error;
    // Regular files are replayed with the times they hold; streams take the time each frame
    // arrives.
    const bool stream = path == "-" || !std::filesystem::is_regular_file(path, error);
    tap_.startInput(stream ? SidsBeaconTap::Timing::Arrival : SidsBeaconTap::Timing::Stamps, OwnRecording(path));
}

void SidsRun::startLive() { tap_.startInput(SidsBeaconTap::Timing::Arrival, true); }

void SidsRun::finish()
{
    // Pending beacons reach the submitter before its finish, so they count in its final tallies.
    tap_.submitPending();
    const SidsBeaconTap::Counts tapped = tap_.counts();
    if (tapped.untimed > 0)
        Say("SatNOGS DB: " + std::to_string(tapped.untimed) + " beacons without a receive time not submitted");
    if (tapped.notOwn > 0)
        Say("SatNOGS DB: " + std::to_string(tapped.notOwn) +
            " beacons of frame exports and network answers not submitted (heard by other stations)");
    const SidsSubmitter::Counts counts = submitter_->finish();
    if (counts.copies > 0)
        Say("SatNOGS DB: " + std::to_string(counts.copies) + " copies of beacons submitted within 10 minutes left out");
    if (counts.refused > 0)
        Say("SatNOGS DB: " + std::to_string(counts.refused) + " frames refused, set aside in " +
            submitter_->queueDir() + "/refused");
    if (counts.waiting > 0)
        Say(std::to_string(counts.waiting) + " frames wait in " + submitter_->queueDir() + " for the next run");
}

}  // namespace norvane
