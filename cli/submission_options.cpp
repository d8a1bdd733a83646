#include "cli/submission_options.h"

#include <cmath>
#include <cstdlib>
#include <optional>

namespace norvane {
namespace {

std::optional<double> Degrees(const char* text, double limit)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || !std::isfinite(value) || std::fabs(value) > limit)
        return std::nullopt;
    return value;
}

}  // namespace

OptionRead ReadSubmissionOption(int argc, char** argv, int& i, SubmissionOptions& options, std::string& problem)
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
    SubmissionStation& station = options.station;
    if (arg == "--callsign") {
        station.callsign = value;
        if (station.callsign.size() > kLongestCallsign)
            problem = "--callsign takes at most 45 characters";
    } else if (arg == "--latitude") {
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
        if (end == value || *end != '\0' || value[0] == '-' || id == 0 || id > 999999999)
            problem = "--norad takes the satellite's catalogue number";
        else
            station.noradId = static_cast<std::uint32_t>(id);
    } else {
        station.url = value;
        if (station.url.rfind("http://", 0) != 0 && station.url.rfind("https://", 0) != 0)
            problem = "--sids-url takes the server's address, http://... or https://...";
    }
    return problem.empty() ? OptionRead::Read : OptionRead::Bad;
}

}  // namespace norvane
