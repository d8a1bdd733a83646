#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/submission_options.h"
#include "live/host_port.h"

namespace norvane {

// norvane-decode's help, which also lists the options a config file may set.
inline constexpr const char* kDecodeUsage =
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

// What norvane-decode is asked to do.
struct DecodeOptions {
    bool json = false;
    bool csvTimes = false;
    bool unique = false;
    std::vector<std::string> files;
    std::optional<HostPort> server;
    std::string recordPath;
    bool retry = false;
    bool influx = false;
    std::string influxUrl;
    std::optional<std::string> influxDb;
    SubmissionOptions submission;
};

// The options of a command line (a config file's merged in before it): what
// to do, or the exit status when nothing more is to be done: the help or the
// version was shown, or a usage error was told on standard error.
struct ParsedDecodeOptions {
    DecodeOptions options;
    std::optional<int> exitStatus;
};

ParsedDecodeOptions ParseDecodeOptions(int argc, char** argv);

}  // namespace norvane
