#include "cli/decode_options.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "decoder/version.h"
#include "sinks/influx/influx_sender.h"

namespace norvane {
namespace {

int UsageError(const std::string& problem)
{
    std::fprintf(stderr, "norvane-decode: %s\n%s", problem.c_str(), kDecodeUsage);
    return 2;
}

int OutputFailed()
{
    std::fprintf(stderr, "norvane-decode: writing to standard output failed: %s\n", std::strerror(errno));
    return 1;
}

ParsedDecodeOptions Parsed(int exitStatus) { return {{}, exitStatus}; }

}  // namespace

ParsedDecodeOptions ParseDecodeOptions(int argc, char** argv)
{
    ParsedDecodeOptions parsed;
    DecodeOptions& options = parsed.options;
    bool optionsDone = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (optionsDone || arg == "-" || arg.empty() || arg[0] != '-') {
            options.files.push_back(arg);
        } else if (arg == "--") {
            optionsDone = true;
        } else if (arg == "--help") {
            return Parsed(std::fputs(kDecodeUsage, stdout) >= 0 && std::fflush(stdout) == 0 ? 0 : OutputFailed());
        } else if (arg == "--version") {
            const bool shown = std::printf("norvane-decode %s (%s)\n", kVersion, kReleaseDate) > 0;
            return Parsed(shown && std::fflush(stdout) == 0 ? 0 : OutputFailed());
        } else if (!hasValue && (arg == "--influx-url" || arg == "--influx-db" || arg == "--connect" ||
                                 arg == "--record")) {
            return Parsed(UsageError(arg + " needs a value"));
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--csv-times") {
            options.csvTimes = true;
        } else if (arg == "--influx") {
            options.influx = true;
        } else if (arg == "--influx-url" && hasValue) {
            options.influxUrl = argv[++i];
            if (const std::string problem = InfluxUrlProblem(options.influxUrl); !problem.empty())
                return Parsed(UsageError("--influx-url " + problem));
        } else if (arg == "--influx-db" && hasValue) {
            options.influxDb = argv[++i];
            if (options.influxDb->empty())
                return Parsed(UsageError("--influx-db needs a database name"));
        } else if (arg == "--unique") {
            options.unique = true;
        } else if (arg == "--retry") {
            options.retry = true;
        } else if (arg == "--connect" && hasValue) {
            options.server = ParseHostPort(argv[++i]);
            if (!options.server)
                return Parsed(UsageError(std::string("'") + argv[i] + "' is not HOST[:PORT] ([ADDRESS][:PORT] for IPv6)"));
        } else if (arg == "--record" && hasValue) {
            options.recordPath = argv[++i];
            if (options.recordPath.empty())
                return Parsed(UsageError("--record needs a file name"));
        } else if (std::string problem; ReadSubmissionOption(argc, argv, i, options.submission, problem) !=
                                        OptionRead::NotMine) {
            if (!problem.empty())
                return Parsed(UsageError(problem));
        } else {
            return Parsed(UsageError("unknown option '" + arg + "'"));
        }
    }
    if (options.server && !options.files.empty())
        return Parsed(UsageError("--connect takes no files"));
    if (options.server && options.unique)
        return Parsed(UsageError("--unique goes with files"));
    if (!options.server && (options.retry || !options.recordPath.empty()))
        return Parsed(UsageError("--record and --retry go with --connect"));
    if (options.json && (options.influx || !options.influxUrl.empty()))
        return Parsed(UsageError("--json goes without --influx and --influx-url"));
    if (options.csvTimes && (options.json || options.influx || !options.influxUrl.empty()))
        return Parsed(UsageError("--csv-times goes without --json, --influx and --influx-url"));
    if (options.influxDb && options.influxUrl.empty())
        return Parsed(UsageError("--influx-db goes with --influx-url"));
    if (!options.server && options.files.empty()) {
        std::fputs(kDecodeUsage, stderr);
        return Parsed(2);
    }
    return parsed;
}

}  // namespace norvane
