/*
 * Runs an influxd server for tests and benchmarks and talks to it over HTTP. The constructor takes
 * two free loopback ports, makes a private temporary folder and writes a config into it. start()
 * spawns influxd with that config and polls /ping until it answers. stop() or the destructor ends
 * it with SIGTERM, and the destructor then deletes the folder. Http() is the one curl request that
 * execute(), write(), select() and count() build on, so start() must succeed before they get
 * answers. start() may be called again after stop() to reuse the same ports and data.
 */
#pragma once

// A time-series database server started by a test or a benchmark: Debian's
// influxd on the loopback address, on free ports, with its data in a folder
// of its own that goes with it, and a small HTTP client for it. Tests that
// need it skip when influxd is missing. No test framework in here, so that
// the benchmark shares it.

#include <arpa/inet.h>
#include <fcntl.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace norvane::testing {

// start() spawns this exact path rather than a name looked up on PATH, so InfluxdInstalled checks
// the same file.
inline constexpr const char* kInfluxd = "/usr/bin/influxd";

inline bool InfluxdInstalled() { return ::access(kInfluxd, X_OK) == 0; }

// A loopback port that nothing listens on just now.
inline int FreeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    // Binding to port 0 lets the kernel choose an unused port, which getsockname then reads back;
    // if either call fails the function returns 0.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), size) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

// status stays 0 when curl fails, e.g. connection refused before influxd listens, which start()
// treats as not ready yet.
struct HttpAnswer {
    long status = 0;  // 0: no answer
    std::string body;
};

// One request: GET with `form` in the query string, or POST with it as the body.
inline HttpAnswer Http(const std::string& url, const std::string& form = "", bool post = false,
                       const std::string& user = "", const std::string& password = "")
{
    HttpAnswer answer;
    CURL* curl = curl_easy_init();
    // A POST carries the form in its body, so the URL stays bare; a GET with an empty form gets no
    // "?" either.
    const std::string target = post || form.empty() ? url : url + "?" + form;
    curl_easy_setopt(curl, CURLOPT_URL, target.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
    // CURLOPT_COPYPOSTFIELDS makes curl copy the data, so `form` need not outlive the call.
    if (post)
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, form.c_str());
    if (!user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
    }
    // Unary + turns the captureless lambda into a plain function pointer, which curl's variadic
    // setopt needs; the third parameter is nmemb, and curl passes 1 as the item size.
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t, std::size_t size, void* body) {
        static_cast<std::string*>(body)->append(data, size);
        return size;
    });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
    // The status is read only after a complete transfer, so a failed request leaves 0 even if part
    // of a body arrived.
    if (curl_easy_perform(curl) == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    curl_easy_cleanup(curl);
    return answer;
}

inline std::string UrlEncoded(const std::string& text)
{
    char* escaped = curl_easy_escape(nullptr, text.data(), static_cast<int>(text.size()));
    std::string result = escaped;
    curl_free(escaped);
    return result;
}

class InfluxTestServer {
public:
    // Both ports are chosen before the config is written, because influxd reads them from it;
    // nothing is started here.
    explicit InfluxTestServer(bool authEnabled = false)
        : httpPort_(FreeLoopbackPort()), rpcPort_(FreeLoopbackPort()), authEnabled_(authEnabled)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "norvane-influxd-XXXXXX").string();
        // If mkdtemp fails, dir_ stays empty, path() yields bare relative names, and the
        // destructor removes nothing.
        if (::mkdtemp(pattern.data()))
            dir_ = pattern;
        const std::string data = dir_.string();
        std::ofstream config(path("influxd.conf"));
        // Meta, data and WAL all live under the private folder, and reporting, query logging,
        // monitoring, continuous queries and subscriptions are off; auth follows the constructor
        // flag.
        config << "reporting-disabled = true\n"
               << "bind-address = \"127.0.0.1:" << rpcPort_ << "\"\n"
               << "[meta]\n  dir = \"" << data << "/meta\"\n"
               << "[data]\n  dir = \"" << data << "/data\"\n  wal-dir = \"" << data << "/wal\"\n"
               << "  query-log-enabled = false\n"
               << "[http]\n  bind-address = \"127.0.0.1:" << httpPort_ << "\"\n  log-enabled = false\n"
               << "  auth-enabled = " << (authEnabled_ ? "true" : "false") << "\n"
               << "[monitor]\n  store-enabled = false\n"
               << "[continuous_queries]\n  enabled = false\n"
               << "[subscriber]\n  enabled = false\n"
               << "[logging]\n  level = \"warn\"\n";
    }
    ~InfluxTestServer()
    {
        // Stopping first means influxd is no longer writing into the folder when it is removed;
        // removal errors are ignored.
        stop();
        std::error_code ignored;
        if (!dir_.empty())
            std::filesystem::remove_all(dir_, ignored);
    }
    InfluxTestServer(const InfluxTestServer&) = delete;
    InfluxTestServer& operator=(const InfluxTestServer&) = delete;

    // Starts the server (again, on the same port and data) and waits until
    // /ping answers 204.
    bool start()
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string log = path("influxd.log");
        // Opened for appending, so output from earlier starts on the same folder is kept; standard
        // error is duplicated onto it.
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        std::string program = kInfluxd, option = "-config", config = path("influxd.conf");
        char* argv[] = {program.data(), option.data(), config.data(), nullptr};
        // The child gets only this variable, so nothing from the test's environment reaches
        // influxd.
        char home[] = "HOME=/nonexistent";
        char* envp[] = {home, nullptr};
        const int spawned = posix_spawn(&pid_, kInfluxd, &actions, nullptr, argv, envp);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            pid_ = -1;
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Polls every 100 ms for up to 30 s; if influxd exits meanwhile, it is reaped and start
        // fails at once. On timeout pid_ is kept, so stop() still ends the process.
        while (std::chrono::steady_clock::now() < until) {
            if (Http(url() + "/ping").status == 204)
                return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void stop()
    {
        // Does nothing when never started or already stopped; waitpid blocks until influxd has
        // exited after SIGTERM.
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    std::string url() const { return "http://127.0.0.1:" + std::to_string(httpPort_); }
    std::string log() const
    {
        std::ifstream in(path("influxd.log"));
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // An InfluxQL statement that changes something (CREATE, DROP).
    HttpAnswer execute(const std::string& statement, const std::string& user = "", const std::string& password = "")
    {
        // Sent as a POST because InfluxDB's 1.x HTTP API accepts statements that change data only
        // that way.
        return Http(url() + "/query", "q=" + UrlEncoded(statement), true, user, password);
    }
    HttpAnswer write(const std::string& database, const std::string& lines)
    {
        // The body is line protocol with timestamps in nanoseconds; no credentials are passed.
        return Http(url() + "/write?db=" + UrlEncoded(database) + "&precision=ns", lines, true);
    }
    // The rows of a SELECT, times in nanoseconds, each as an object keyed by
    // column; read in chunks, so that a large answer is no problem.
    std::vector<nlohmann::json> select(const std::string& database, const std::string& statement)
    {
        // With chunked=true each line of the answer is one JSON object of at most 10000 rows, and
        // epoch=ns gives times as integer nanoseconds.
        const HttpAnswer answer = Http(url() + "/query", "db=" + UrlEncoded(database) + "&epoch=ns&chunked=true&chunk_size=10000&q=" + UrlEncoded(statement));
        std::vector<nlohmann::json> rows;
        std::istringstream chunks(answer.body);
        std::string chunk;
        while (std::getline(chunks, chunk)) {
            // Parsed without exceptions, so a line that is not JSON, or one with no results, is
            // skipped.
            const nlohmann::json part = nlohmann::json::parse(chunk, nullptr, false);
            if (part.is_discarded() || !part.contains("results"))
                continue;
            // Only the first statement's result is read, and a result without series adds no rows.
            for (const auto& series : part["results"][0].value("series", nlohmann::json::array())) {
                const auto& columns = series["columns"];
                for (const auto& values : series["values"]) {
                    nlohmann::json row;
                    for (std::size_t i = 0; i < columns.size(); ++i)
                        row[columns[i].get<std::string>()] = values[i];
                    rows.push_back(row);
                }
            }
        }
        return rows;
    }
    std::size_t count(const std::string& database)
    {
        // count(rssi) counts only points of norvane_com that carry rssi; with none, no series
        // comes back and the result is 0.
        const auto rows = select(database, "SELECT count(rssi) FROM norvane_com");
        return rows.empty() ? 0 : rows[0]["count"].get<std::size_t>();
    }

private:
    std::string path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    int httpPort_;
    // Written only into the config, where influxd binds its RPC service.
    int rpcPort_;
    bool authEnabled_;
    // -1 whenever no influxd is known to run; start() and stop() keep it so.
    pid_t pid_ = -1;
};

}  // namespace norvane::testing
