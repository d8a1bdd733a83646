/*
 * Turns norvane-decode's command line into DecodeOptions in one pass, then checks that the chosen
 * options go together. Each argument is a file, a flag, an option that takes the next argument as
 * its value, or one that ReadSubmissionOption claims. The first mistake ends the parse: a line
 * goes to standard error and the status is kSettingsErrorStatus. --help and --version end it with
 * 0 once their text is flushed, or with 1 when writing fails. StationName then picks, from the
 * parsed options, who heard the records.
 */
#include "cli/decode_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "decoder/version.h"
#include "sinks/submission/submission_form.h"
#include "sinks/influx/influx_sender.h"

namespace norvane {
namespace {

// A mistake in the settings is told in a line, which a service's journal
// shows as it is.
int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "norvane-decode: %s (norvane-decode --help lists the options)\n", problem.c_str());
    return kSettingsErrorStatus;
}

int OutputFailed()
{
    // Called straight after the failed fputs, printf or fflush, so errno still tells why. The
    // status is 1, not kSettingsErrorStatus, because the settings themselves were fine.
    std::fprintf(stderr, "norvane-decode: writing to standard output failed: %s\n", std::strerror(errno));
    return 1;
}

// Options left empty with the status set; a caller stops whenever exitStatus holds a value.
ParsedDecodeOptions Parsed(int exitStatus) { return {{}, exitStatus}; }

}  // namespace

ParsedDecodeOptions ParseDecodeOptions(int argc, char** argv)
{
    ParsedDecodeOptions parsed;
    DecodeOptions& options = parsed.options;
    bool optionsDone = false;
    // Options that take a value advance i inside the loop, so their value is never seen as an
    // argument of its own.
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        // "-" (standard input) and "" count as files, and so does every argument after "--", so a
        // file whose name starts with a dash can be given after it.
        if (optionsDone || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help") {
            // 0 only when both fputs and fflush succeed; with standard output closed, for example,
            // the status is 1.
            return Parsed(std::fputs(kDecodeUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : OutputFailed());
        } else if (arg == "--version") {
            const bool shown = std::printf("norvane-decode %s (%s)\n", kVersion, kReleaseDate) > 0;
            return Parsed(shown && std::fflush(stdout) == 0 ? 0 : OutputFailed());
        } else if (!hasValue && (arg == "--influx-url" || arg == "--influx-db" || arg == "--connect" ||
                                 arg == "--record" || arg == "--station" || arg == "--influx-user" ||
                                 arg == "--influx-password-file")) {
            // This branch comes before the value branches, which all need hasValue, so "--record"
            // as the last argument gives "--record needs a value" instead of reaching
            // ReadSubmissionOption or "unknown option".
            return Parsed(UsageError(arg + " needs a value"));
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--csv-times") {
            options.csvTimes = true;
        } else if (arg == "--influx") {
            options.influx = true;
        } else if (arg == "--influx-url" && hasValue) {
            // ++i consumes the value, and the loop's own ++i then moves past it.
            options.influxUrl = argv[++i];
            if (const std::string problem = InfluxUrlProblem(options.influxUrl); !problem.empty())
                return Parsed(UsageError("--influx-url " + problem));
        } else if (arg == "--influx-db" && hasValue) {
            options.influxDb = argv[++i];
            // influxDb is optional: an empty name given on the line is refused, while leaving the
            // option out keeps the default.
            if (options.influxDb->empty())
                return Parsed(UsageError("--influx-db needs a database name"));
        } else if (arg == "--influx-user" && hasValue) {
            options.influxUser = argv[++i];
            if (options.influxUser.empty())
                return Parsed(UsageError("--influx-user needs a user name"));
        } else if (arg == "--influx-password-file" && hasValue) {
            options.influxPasswordFile = argv[++i];
            if (options.influxPasswordFile.empty())
                return Parsed(UsageError("--influx-password-file needs a file name"));
        } else if (arg == "--station" && hasValue) {
            options.station = argv[++i];
            if (!IsStationCallsign(options.station))
                return Parsed(UsageError("--station takes 1 to 45 printable characters, without blanks at either end"));
        } else if (arg == "--check") {
            options.check = true;
        } else if (arg == "--unique") {
            options.unique = true;
        } else if (arg == "--retry") {
            options.retry = true;
        } else if (arg == "--connect" && hasValue) {
            // argv[i] is now the value, which the error message below quotes when ParseHostPort
            // gives no address.
            options.server = ParseHostPort(argv[++i]);
            if (!options.server)
                return Parsed(UsageError(std::string("'") + argv[i] + "' is not HOST[:PORT] ([ADDRESS][:PORT] for IPv6)"));
        } else if (arg == "--record" && hasValue) {
            options.recordPath = argv[++i];
            if (options.recordPath.empty())
                return Parsed(UsageError("--record needs a file name"));
        } else if (std::string problem; ReadSubmissionOption(argc, argv, i, options.submission, problem) !=
                                        OptionRead::NotMine) {
            // Any answer other than NotMine means the argument belonged to the submission options;
            // a non-empty problem then ends the parse.
            if (!problem.empty())
                return Parsed(UsageError(problem));
        } else {
            return Parsed(UsageError("unknown option '" + arg + "'"));
        }
    }
    // The combinations are checked after the loop, so the order of the options does not matter:
    // "--record x file" without --connect fails at the --record check wherever its parts stand.
    if (options.server && !options.files.empty())
        return Parsed(UsageError("--connect takes no files"));
    if (!options.server && (options.retry || !options.recordPath.empty()))
        return Parsed(UsageError("--record and --retry go with --connect"));
    if (options.json && (options.influx || !options.influxUrl.empty()))
        return Parsed(UsageError("--json goes without --influx and --influx-url"));
    // --csv-times excludes all three of --json, --influx and --influx-url, while --json excludes
    // only the Influx two.
    if (options.csvTimes && (options.json || options.influx || !options.influxUrl.empty()))
        return Parsed(UsageError("--csv-times goes without --json, --influx and --influx-url"));
    // Any given --influx-db, even one equal to the default, needs --influx-url.
    if (options.influxDb && options.influxUrl.empty())
        return Parsed(UsageError("--influx-db goes with --influx-url"));
    if ((!options.influxUser.empty() || !options.influxPasswordFile.empty()) && options.influxUrl.empty())
        return Parsed(UsageError("--influx-user and --influx-password-file go with --influx-url"));
    // A station that would run for months without submitting is told now.
    if (options.submission.submit) {
        // MissingStationSettings gives "" when the station settings are complete.
        if (const std::string missing = MissingStationSettings(options.submission.station); !missing.empty())
            return Parsed(UsageError("--submit needs these station settings: " + missing));
    }
    if (!options.server && options.files.empty()) {
        // The usage text follows this message, and the status is 78 without UsageError's line.
        std::fprintf(stderr, "norvane-decode: nothing to read: give FILE... or --connect HOST[:PORT]\n%s", kDecodeUsage);
        return Parsed(kSettingsErrorStatus);
    }
    // exitStatus is still empty here, which tells the caller to go on.
    return parsed;
}

std::string StationName(const DecodeOptions& options)
{
    if (!options.station.empty())
        return options.station;
    // A submission callsign that IsStationCallsign refuses yields "", so each input's own name is
    // used.
    return IsStationCallsign(options.submission.station.callsign) ? options.submission.station.callsign : "";
}

}  // namespace norvane
