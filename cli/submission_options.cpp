/*
 * Recognises the command line's frame-submission options one argument at a time and fills
 * SubmissionOptions as it goes. The caller passes the index of the current argument. "--submit"
 * stands alone, while each of the five station options also takes the next argument and moves the
 * caller's index past it. NotMine leaves the argument to other readers, and Bad comes with a
 * problem text for the user.
 */
#include "cli/submission_options.h"

namespace norvane {

OptionRead ReadSubmissionOption(int argc, char** argv, int& i, SubmissionOptions& options, std::string& problem)
{
    const std::string arg = argv[i];
    if (arg == "--submit") {
        options.submit = true;
        return OptionRead::Read;
    }
    // Any other argument is left alone with i not moved, so the caller can try its other readers
    // on it.
    if (arg != "--callsign" && arg != "--latitude" && arg != "--longitude" && arg != "--norad" && arg != "--sids-url")
        return OptionRead::NotMine;
    if (i + 1 >= argc) {
        problem = arg + " needs a value";
        return OptionRead::Bad;
    }
    // The value is stored before it is checked, so a bad value still ends up in the station; only
    // the Bad result and the problem text mark it.
    const char* value = argv[++i];
    SubmissionStation& station = options.station;
    if (arg == "--callsign") {
        station.callsign = value;
        if (!IsStationCallsign(station.callsign))
            problem = "--callsign takes 1 to 45 printable characters, without blanks at either end";
    } else if (arg == "--latitude") {
        station.latitude = StationDegrees(value, 90);
        if (!station.latitude)
            problem = "--latitude takes decimal degrees from -90 to 90 with at most 6 decimals, north positive";
    } else if (arg == "--longitude") {
        station.longitude = StationDegrees(value, 180);
        if (!station.longitude)
            problem = "--longitude takes decimal degrees from -180 to 180 with at most 6 decimals, east positive";
    } else if (arg == "--norad") {
        station.noradId = StationNoradId(value);
        if (!station.noradId)
            problem = "--norad takes the satellite's catalogue number, 1 to 999999999";
    } else {
        station.url = value;
        if (station.url.rfind("http://", 0) != 0 && station.url.rfind("https://", 0) != 0)
            problem = "--sids-url takes the server's address, http://... or https://...";
    }
    // The result rests on problem alone, so problem must be empty on entry; a text left from
    // before would turn a valid value into Bad.
    return problem.empty() ? OptionRead::Read : OptionRead::Bad;
}

}  // namespace norvane
