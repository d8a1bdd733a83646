#include "influx_answer.h"

#include <charconv>

#include <nlohmann/json.hpp>

namespace norvane {
namespace {

// The "error" text of a JSON answer, else the body as it came.
std::string ErrorText(std::string_view body)
{
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_object() && answer.contains("error") && answer["error"].is_string())
        return answer["error"].get<std::string>();
    std::string text(body.substr(0, 200));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// The "dropped=N" that a partial write ends with; all points when it is missing.
std::size_t DroppedPoints(std::string_view error, std::size_t points)
{
    const std::size_t at = error.rfind("dropped=");
    std::size_t dropped = points;
    if (at != std::string_view::npos)
        std::from_chars(error.data() + at + 8, error.data() + error.size(), dropped);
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
                            std::size_t points, std::string_view credentialsRemedy)
{
    const std::string server = "InfluxDB at " + std::string(url);
    const std::string error = ErrorText(body);
    const std::string answered = " answered " + std::to_string(status) + (error.empty() ? "" : ": " + error);
    if (status >= 200 && status < 300)
        return {WriteOutcome::Written, 0, {}};
    if (status == 400) {
        const std::size_t dropped = DroppedPoints(error, points);
        return {WriteOutcome::PartlyWritten, dropped,
                server + " refused " + std::to_string(dropped) + " of " + std::to_string(points) + " points: " + error};
    }
    if (status == 401 || status == 403)
        return {WriteOutcome::Refused, 0,
                server + answered + "; " + std::string(credentialsRemedy) + " a user that may write to \"" +
                    std::string(database) + "\""};
    if (status == 404 && error.find("database not found") != std::string::npos)
        return {WriteOutcome::Refused, 0,
                server + " has no database \"" + std::string(database) + "\"; create it with: curl -XPOST '" +
                    std::string(url) + "/query' --data-urlencode 'q=CREATE DATABASE " + QuotedName(database) + "'"};
    // Overloaded, restarting or behind a proxy that lost it: worth another try.
    if (status >= 500 || status == 408 || status == 429)
        return {WriteOutcome::Retry, 0, server + answered};
    return {WriteOutcome::Refused, 0, server + answered};
}

}  // namespace norvane
