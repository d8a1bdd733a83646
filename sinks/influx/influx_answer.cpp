#include "influx_answer.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace norvane {
namespace {

// The "error" text of a JSON answer, else the first line of the body.
std::string ErrorText(std::string_view body)
{
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
        body = answer["error"].get_ref<const std::string&>();
    std::string text(body.substr(0, std::min(body.find_first_of("\r\n"), std::size_t{200})));
    for (char& c : text)
        if (static_cast<unsigned char>(c) < ' ')
            c = ' ';
    return text;
}

// The "dropped=N" that a partial write ends with; all points when it is
// missing. A line that could not be parsed is not among the dropped.
std::size_t DroppedPoints(std::string_view error, std::size_t points)
{
    const std::size_t at = error.rfind("dropped=");
    std::size_t dropped = points;
    if (at != std::string_view::npos)
        std::from_chars(error.data() + at + 8, error.data() + error.size(), dropped);
    if (dropped == 0 && error.find("unable to parse") != std::string_view::npos)
        dropped = 1;
    return dropped < points ? dropped : points;
}

// A database name as an InfluxQL identifier in double quotes.
std::string QuotedName(std::string_view name)
{
    std::string quoted = "\"";
    for (char c : name) {
        if (c == '"' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

WriteAnswer ReadWriteAnswer(long status, std::string_view body, std::string_view url, std::string_view database,
                            std::size_t points, std::string_view credentialsRemedy, std::string_view location)
{
    const std::string server = "InfluxDB at " + std::string(url);
    const std::string error = ErrorText(body);
    const std::string answered = " answered " + std::to_string(status) + (error.empty() ? "" : ": " + error);
    // The write endpoint answers 204; 200 is what some servers taking the
    // same protocol give.
    if (status == 204 || status == 200)
        return {WriteOutcome::Written, 0, {}};
    if (status == 400) {
        const std::size_t dropped = DroppedPoints(error, points);
        return {WriteOutcome::PartlyWritten, dropped,
                server + " answered 400: refused " + std::to_string(dropped) + " of " + std::to_string(points) +
                    " points: " + error};
    }
    if (status >= 300 && status < 400)
        return {WriteOutcome::Refused, 0,
                server + answered + " (moved to " + (location.empty() ? "no address" : std::string(location)) +
                    "); give the address of the server itself"};
    if (status == 401 || status == 403)
        return {WriteOutcome::Refused, 0,
                server + answered + "; " + std::string(credentialsRemedy) + " a user that may write to \"" +
                    std::string(database) + "\""};
    if (status == 404 && error.find("database not found") != std::string::npos) {
        const std::string create = "CREATE DATABASE " + QuotedName(database);
        return {WriteOutcome::Refused, 0,
                server + answered + "; it has no database \"" + std::string(database) + "\": create it with: influx -execute '" + create +
                    "' on the server, or: curl -XPOST '" + std::string(url) +
                    "/query' --data-urlencode 'q=" + create + "'"};
    }
    // Overloaded, restarting or behind a proxy that lost it: worth another try.
    if (status >= 500 || status == 408 || status == 429)
        return {WriteOutcome::Retry, 0, server + answered};
    return {WriteOutcome::Refused, 0, server + answered};
}

}  // namespace norvane
