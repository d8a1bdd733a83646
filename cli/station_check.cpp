/*
 * Carries out the dry run of a station's settings. CheckStation first reads the InfluxDB
 * credentials when a URL is given; SayPlan then says what the run would do, and CheckFiles opens
 * the inputs and tests the recording's folder. The servers are tried in turn: a TCP connection to
 * the KISS server and to the SatNOGS DB host, and for InfluxDB a ping followed by SHOW DATABASES
 * with the credentials. Every step reports through one Findings object, which prints lines on the
 * given stream, collects the problems, and turns them into the exit status at the end.
 */
#include "cli/station_check.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "decoder/byte_source.h"
#include "live/tcp_connect.h"
#include "sinks/state_folder.h"

namespace norvane {
namespace {

using namespace std::chrono_literals;

// As long as a run's own requests wait to connect.
constexpr auto kConnectTimeout = 5s;
// In seconds, as CURLOPT_TIMEOUT takes it; it bounds a whole request, connecting included.
constexpr long kAnswerTimeoutSeconds = 10;

// What the check says, and the problems it found.
class Findings {
public:
    // Lines go to `out`; each problem is printed there at once and kept, so that status() can name
    // it again on standard error.
    explicit Findings(std::FILE* out) : out_(out) {}
    void say(const std::string& line) { std::fprintf(out_, "%s\n", line.c_str()); }
    void problem(const std::string& what)
    {
        say("problem: " + what);
        problems_.push_back(what);
    }
    // Called once, at the end: 0 with a closing line on `out` when nothing went wrong, else every
    // problem again on standard error, in the order found.
    int status() const
    {
        if (problems_.empty()) {
            std::fprintf(out_, "the settings are fine\n");
            return 0;
        }
        for (const std::string& what : problems_)
            std::fprintf(stderr, "norvane-decode: %s\n", what.c_str());
        return kSettingsErrorStatus;
    }

private:
    std::FILE* out_;
    std::vector<std::string> problems_;
};

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// When several forms are set, JSON wins over CSV with times, and that over the line protocol.
std::string OutputForm(const DecodeOptions& options)
{
    if (options.json)
        return "JSON Lines";
    if (options.csvTimes)
        return "CSV with receive times";
    if (options.influx)
        return "InfluxDB line protocol";
    return "CSV";
}

// For display only: unlike a real run, no temporary folder is made here.
std::string QueueFolder()
{
    const std::optional<std::string> folder = StateFolder();
    return folder ? *folder : "(none: neither XDG_STATE_HOME nor HOME is set)";
}

// `read` is left empty when no InfluxDB URL is given, and then it is not used.
void SayPlan(const DecodeOptions& options, const InfluxCredentialsRead& read, Findings& findings)
{
    if (options.server) {
        findings.say("input: KISS server " + options.server->text() +
                     (options.retry ? ", connected again whenever lost" : ", until it closes"));
        findings.say("recording: " + (options.recordPath.empty() ? std::string("none") : options.recordPath));
    } else {
        std::string files;
        // The files are joined with ", " in the order given.
        for (const std::string& file : options.files)
            files += (files.empty() ? "" : ", ") + file;
        findings.say("input: " + files);
    }
    const std::string station = StationName(options);
    findings.say("station: " + (station.empty() ? std::string("none: each input is named by its file or server")
                                                : station + " (who heard what it receives and records)"));
    if (options.unique)
        findings.say("each beacon once: copies within 10 minutes are left out");
    if (options.influxUrl.empty()) {
        findings.say("output: " + OutputForm(options) + " on standard output");
    } else {
        const std::string& user = read.credentials.user;
        const std::string password = read.passwordFrom.empty() ? "none" : "from " + read.passwordFrom;
        // "norvane" is the database used when none is set, the same default as TryInflux.
        findings.say("InfluxDB: " + options.influxUrl + ", database " + Quoted(options.influxDb.value_or("norvane")) +
                     ", user " + (user.empty() ? std::string("none") : Quoted(user)) +
                     ", password " + password + "; points that wait are kept in " + QueueFolder());
    }
    if (options.submission.submit) {
        const SubmissionStation& s = options.submission.station;
        // A missing NORAD ID shows as 0.
        findings.say("SatNOGS DB: " + s.url + ", callsign " + s.callsign + ", NORAD ID " +
                     std::to_string(s.noradId.value_or(0)) + "; frames that wait are kept in " + QueueFolder());
    }
}

// What the run would find when it opens its files and its recording.
void CheckFiles(const DecodeOptions& options, Findings& findings)
{
    for (const std::string& path : options.files) {
        std::error_code error;
        // A FIFO is left alone: opening it would wait for its writer.
        if (path == "-" || std::filesystem::status(path, error).type() == std::filesystem::file_type::fifo)
            continue;
        // Only whether the file opens counts; the source is not kept.
        if (!FdSource::Open(path, FileKinds::Any, error))
            findings.problem("'" + path + "' cannot be read: " + error.message());
    }
    if (options.recordPath.empty())
        return;
    // A bare file name such as "station.kss" has an empty parent, so "." is checked.
    const std::filesystem::path folder = std::filesystem::path(options.recordPath).parent_path();
    const std::string folderName = folder.empty() ? "." : folder.string();
    // Creating a file in a folder needs both write and search permission on it.
    if (::access(folderName.c_str(), W_OK | X_OK) != 0)
        findings.problem("the recording's folder " + folderName + " cannot be written: " + std::strerror(errno));
}

void TryConnecting(const std::string& what, const HostPort& server, Findings& findings)
{
    // The connection ends when `connection` goes out of scope; nothing is sent over it.
    const TcpConnection connection = ConnectTcp(server, kConnectTimeout);
    if (connection.source)
        findings.say(what + " " + server.text() + ": connected");
    else
        findings.problem(what + " " + server.text() + " cannot be reached: " + connection.problem);
}

// The host and port of an http:// or https:// address.
std::optional<HostPort> HostPortOf(const std::string& url)
{
    // The CURLU handle is released by the unique_ptr on every return.
    const std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parts(curl_url(), curl_url_cleanup);
    if (!parts || curl_url_set(parts.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK)
        return std::nullopt;
    char* host = nullptr;
    char* port = nullptr;
    std::optional<HostPort> found;
    // CURLU_DEFAULT_PORT fills in the scheme's port when the URL gives none, so an https address
    // without a port gives 443.
    if (curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(parts.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        std::string name = host;
        // An IPv6 address comes in brackets, as HostPort holds it without.
        if (name.size() > 2 && name.front() == '[' && name.back() == ']')
            name = name.substr(1, name.size() - 2);
        found = HostPort{name, port};
    }
    // Both strings are released on every path; `found` holds its own copies.
    curl_free(host);
    curl_free(port);
    return found;
}

struct GetAnswer {
    // An HTTP error such as 404 still counts as an answer.
    long status = 0;  // 0 when no answer came
    std::string body;
    std::string error;
};

// libcurl's write callback: the body is capped at kLongest, but the full size*count is always
// returned, since a smaller return would make libcurl end the transfer with an error.
std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* body)
{
    auto& text = *static_cast<std::string*>(body);
    // Enough to tell the databases or what went wrong.
    constexpr std::size_t kLongest = 256 * 1024;
    // With 10 bytes of room left and 100 arriving, 10 are kept; once full, nothing is kept.
    text.append(data, std::min(size * count, kLongest - std::min(kLongest, text.size())));
    return size * count;
}

GetAnswer Get(const std::string& url, const InfluxCredentials* credentials)
{
    GetAnswer answer;
    const std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) {
        answer.error = "libcurl could not start";
        return answer;
    }
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    // Keeps libcurl from using signals for its timeouts.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // 5 s gives 5000 ms.
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::chrono::milliseconds(kConnectTimeout).count()));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, kAnswerTimeoutSeconds);
    curl_easy_setopt(curl.get(), CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &answer.body);
    // The password goes in the request's header only, never in its address.
    if (credentials && !credentials->user.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, credentials->user.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, credentials->password.c_str());
    }
    const CURLcode result = curl_easy_perform(curl.get());
    if (result != CURLE_OK) {
        // The error buffer is more specific; the generic text for the code is used only when it
        // stayed empty.
        answer.error = error[0] ? error : curl_easy_strerror(result);
        return answer;
    }
    // Reached only after a transfer that worked, whatever its HTTP status.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &answer.status);
    return answer;
}

std::string FirstLine(const std::string& text)
{
    // Example: a 300-byte first line becomes its first 200 bytes followed by "...".
    std::string line = text.substr(0, text.find_first_of("\r\n"));
    constexpr std::size_t kLongest = 200;
    if (line.size() > kLongest)
        line = line.substr(0, kLongest) + "...";
    return line;
}

// The databases a SHOW DATABASES answer lists, or the error it holds.
std::vector<std::string> DatabasesOf(const std::string& body, std::string& error)
{
    std::vector<std::string> names;
    // With exceptions off, text that is not JSON gives a discarded value.
    const nlohmann::json answer = nlohmann::json::parse(body, nullptr, false);
    if (answer.is_discarded() || !answer.contains("results") || !answer["results"].is_array() ||
        answer["results"].empty()) {
        error = "an answer that is not one of InfluxDB: " + FirstLine(body);
        return names;
    }
    // Only the first result is read, as the query holds a single statement.
    const nlohmann::json& result = answer["results"][0];
    if (result.contains("error") && result["error"].is_string()) {
        error = result["error"].get<std::string>();
        return names;
    }
    // No series means no databases: the list is empty and no error is set, so TryInflux reports
    // the database as missing.
    if (!result.contains("series"))
        return names;
    for (const nlohmann::json& series : result["series"])
        if (series.contains("values"))
            for (const nlohmann::json& row : series["values"])
                if (row.is_array() && !row.empty() && row[0].is_string())
                    names.push_back(row[0].get<std::string>());
    return names;
}

void TryInflux(const DecodeOptions& options, const InfluxCredentials& credentials, Findings& findings)
{
    std::string base = options.influxUrl;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    const std::string where = "InfluxDB at " + options.influxUrl;
    // The ping is sent without credentials; 204 and 200 both count as answers.
    const GetAnswer ping = Get(base + "/ping", nullptr);
    if (ping.status == 0) {
        findings.problem(where + " cannot be reached: " + ping.error);
        return;
    }
    if (ping.status != 204 && ping.status != 200) {
        findings.problem(where + " answered the ping with " + std::to_string(ping.status) + ": " + FirstLine(ping.body));
        return;
    }
    findings.say(where + ": answers");

    const std::string database = options.influxDb.value_or("norvane");
    // "%20" is the space of "SHOW DATABASES" in the query string.
    const GetAnswer show = Get(base + "/query?q=SHOW%20DATABASES", &credentials);
    if (show.status == 401 || show.status == 403) {
        // The message depends on whether a user was given at all.
        findings.problem(where + " refused " +
                         (credentials.user.empty() ? std::string("to answer without a user and password")
                                                   : "the user " + Quoted(credentials.user) + " and its password") +
                         " (" + std::to_string(show.status) + ")");
        return;
    }
    if (show.status != 200) {
        findings.problem(where + " could not list its databases: " +
                         (show.status == 0 ? show.error : std::to_string(show.status) + " " + FirstLine(show.body)));
        return;
    }
    std::string error;
    const std::vector<std::string> databases = DatabasesOf(show.body, error);
    if (!error.empty()) {
        findings.problem(where + " could not list its databases: " + error);
        return;
    }
    // The name must match exactly, in the same case.
    if (std::find(databases.begin(), databases.end(), database) == databases.end()) {
        findings.problem(where + " has no database " + Quoted(database) + ": create it once with  influx -execute 'CREATE DATABASE " + database + "'");
        return;
    }
    findings.say(where + ": database " + Quoted(database) + " is there");
}

}  // namespace

int CheckStation(const DecodeOptions& options, std::FILE* out, EnvironmentLookup environment)
{
    Findings findings(out);
    InfluxCredentialsRead read;
    if (!options.influxUrl.empty()) {
        // A problem reading the credentials is recorded, but the check goes on with whatever
        // credentials came back.
        read = ReadInfluxCredentials(options.influxUser, options.influxPasswordFile, environment);
        if (!read.problem.empty())
            findings.problem(read.problem);
    }
    SayPlan(options, read, findings);
    CheckFiles(options, findings);
    const InfluxCredentials& credentials = read.credentials;

    if (options.server)
        TryConnecting("KISS server", *options.server, findings);
    if (!options.influxUrl.empty())
        TryInflux(options, credentials, findings);
    if (options.submission.submit) {
        // For SatNOGS DB only a TCP connection to the host and port is tried, with no request
        // sent.
        const std::optional<HostPort> server = HostPortOf(options.submission.station.url);
        if (server)
            TryConnecting("SatNOGS DB at", *server, findings);
        else
            findings.problem("--sids-url " + options.submission.station.url + " names no host");
    }
    // Flushed before status() writes to standard error, so that both streams come out in order on
    // one terminal.
    std::fflush(out);
    return findings.status();
}

}  // namespace norvane
