#pragma once

#include <cstdio>

#include "cli/decode_options.h"
#include "cli/influx_credentials.h"

namespace norvane {

// The dry run of a station's settings (--check): says on `out` what a run
// with `options` would read, who it would name as having heard it, and
// where it would send the records; then tries each server once without
// sending anything: the KISS server (a connection), InfluxDB (its ping, and
// whether the database is there, asked with the credentials) and the frame
// database (a connection to its host and port). Gives 0, or
// kSettingsErrorStatus after naming every problem on standard error.
int CheckStation(const DecodeOptions& options, std::FILE* out, EnvironmentLookup environment = ProcessEnvironment);

}  // namespace norvane
