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
    "       norvane-decode [--json | --csv-times | --influx] [--unique] --connect HOST[:PORT]\n"
    "                      [--record FILE] [--retry] [--station NAME]\n"
    "       norvane-decode --influx-url URL [--influx-db NAME] [--unique] FILE...\n"
    "       norvane-decode --influx-url URL [--influx-db NAME] --connect HOST[:PORT] ...\n"
    "       norvane-decode --submit --callsign CALL --latitude DEG --longitude DEG\n"
    "                      --norad ID [--sids-url URL] (--connect HOST[:PORT] ... | FILE...)\n"
    "       norvane-decode --check --config FILE\n"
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
    "                     (the records are then written after the whole load);\n"
    "                     with --connect, a beacon heard again within 10 minutes\n"
    "                     is a copy, and a record waits 2 s for its copies\n"
    "  --influx           one point per record in InfluxDB line protocol\n"
    "  --influx-url URL   send the points to the InfluxDB server at URL, e.g.\n"
    "                     http://127.0.0.1:8086, instead of standard output; user\n"
    "                     and password from INFLUX_USERNAME and INFLUX_PASSWORD\n"
    "  --influx-db NAME   the database to write to (default norvane)\n"
    "  --influx-user NAME  with --influx-url: the user (instead of INFLUX_USERNAME)\n"
    "  --influx-password-file FILE  with --influx-url: read the password from FILE,\n"
    "                     one line, readable by its owner only (mode 0600 or\n"
    "                     0400); else INFLUX_PASSWORD, else the service's\n"
    "                     credential $CREDENTIALS_DIRECTORY/influx-password\n"
    "  --connect HOST[:PORT]  receive frames from a KISS TCP server, e.g.\n"
    "                     127.0.0.1:8001 or [::1]:8001, until it closes;\n"
    "                     port 8001 when none is given\n"
    "  --record FILE      with --connect: append every frame received, and the\n"
    "                     receive time of each second, to this KISS log (a\n"
    "                     regular file, made when the first frame comes)\n"
    "  --retry            with --connect: when the server cannot be reached or\n"
    "                     closes, try again after 1, 2, 4, ... up to 30 s\n"
    "  --station NAME     who heard what this station receives and the KISS logs\n"
    "                     it reads (\"heard_by\"); 1 to 45 printable characters\n"
    "                     (default: the callsign, else the file's or server's name)\n"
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
    "  --check            the dry run: read the settings, say what a run would do,\n"
    "                     try each server once without sending anything, and exit\n"
    "                     0, or 78 naming every problem\n"
    "  --help             show this help and exit\n"
    "  --version          show the version and exit\n"
    "\n"
    "SIGINT or SIGTERM ends a connection or standard input cleanly: what was\n"
    "decoded is written, the recording is closed, each server gets one last\n"
    "try of at most 2 s (what it did not take waits on disk for the next run),\n"
    "the program ends within 5 s, and the exit status is 0.\n"
    "Exit status 78 means the settings are wrong: an option unknown, without\n"
    "its value, with a bad value or with one it does not go with, on the\n"
    "command line or in the config file; no input; station settings missing\n"
    "for --submit; a config or password file that cannot be read.\n";

// The exit status of every mistake in the settings (EX_CONFIG): a service
// that ends with it is not started again until someone mends them.
inline constexpr int kSettingsErrorStatus = 78;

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
    std::string influxUser;          // "" for INFLUX_USERNAME
    std::string influxPasswordFile;  // "" for INFLUX_PASSWORD or the service's credential
    // Who heard what this station receives and records ("" for the names of
    // its files and servers); see StationName.
    std::string station;
    bool check = false;
    SubmissionOptions submission;
};

// Who heard the records this station receives live and the KISS logs it
// reads: --station, else the callsign, else "" (each input's own name).
std::string StationName(const DecodeOptions& options);

// The options of a command line (a config file's merged in before it): what
// to do, or the exit status when nothing more is to be done: the help or the
// version was shown (0), or a mistake in the settings was told on standard
// error (kSettingsErrorStatus).
struct ParsedDecodeOptions {
    DecodeOptions options;
    std::optional<int> exitStatus;
};

ParsedDecodeOptions ParseDecodeOptions(int argc, char** argv);

}  // namespace norvane
