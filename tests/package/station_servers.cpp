// The servers a station talks to, for a run of the installed program under
// the service's conditions, all on the loopback address: a KISS server that
// sends one recorded pass to its first client and then closes, InfluxDB
// (Debian's influxd, asking for a user and password, with the database
// made), and the test's stand-in for the frame database. Once they listen,
// the settings that point the program at them are written to
// DIR/servers.conf, and the password of USER, made for this run, to
// DIR/credentials/influx-password (mode 0600), as a service's credential;
// when DIR/done appears, what the servers took is written to DIR/received
// and they stop.
//   station_servers SAMPLE_LOG DIR USER
// Exits 77 when influxd is not installed.

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/live/influx_test_server.h"
#include "tests/live/kiss_test_server.h"
#include "tests/sinks/submission/submission_test_server.h"

namespace {

using norvane::testing::InfluxTestServer;
using norvane::testing::KissTestServer;
using norvane::testing::SubmissionTestServer;

constexpr int kSkipped = 77;

std::vector<std::uint8_t> FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Written under another name first, so that the test never reads half of it.
void WriteWhole(const std::filesystem::path& path, const std::string& text)
{
    const std::filesystem::path part = path.string() + ".part";
    std::ofstream(part) << text;
    std::filesystem::rename(part, path);
}

// Letters and digits only, so that it needs no quoting in InfluxQL.
std::string NewPassword()
{
    std::random_device random;
    std::string password;
    for (int i = 0; i < 24; ++i)
        password += "0123456789abcdefghijklmnopqrstuvwxyz"[random() % 36];
    return password;
}

bool WaitForFile(const std::filesystem::path& path, std::chrono::seconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!std::filesystem::exists(path)) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::cerr << "usage: station_servers SAMPLE_LOG DIR USER\n";
        return 2;
    }
    const std::vector<std::uint8_t> pass = FileBytes(argv[1]);
    const std::filesystem::path dir = argv[2];
    const std::string user = argv[3];
    if (!norvane::testing::InfluxdInstalled()) {
        std::cerr << "influxd is not installed\n";
        return kSkipped;
    }
    const std::string password = NewPassword();
    const std::filesystem::path credentials = dir / "credentials";
    std::filesystem::create_directory(credentials);
    {
        const mode_t before = ::umask(077);
        std::ofstream(credentials / "influx-password") << password << '\n';
        ::umask(before);
    }
    InfluxTestServer influx(true);
    // With no user yet, influxd lets the first one, an administrator, be made.
    if (!influx.start() ||
        influx.execute("CREATE USER \"" + user + "\" WITH PASSWORD '" + password + "' WITH ALL PRIVILEGES").status != 200 ||
        influx.execute("CREATE DATABASE \"norvane\"", user, password).status != 200) {
        std::cerr << "influxd did not start:\n" << influx.log();
        return 1;
    }
    SubmissionTestServer database;
    KissTestServer kiss;
    if (pass.empty() || kiss.port() == 0 || database.port() == 0) {
        std::cerr << "the sample log or a server could not be set up\n";
        return 1;
    }
    // The KISS server by name, so that the run looks a name up through the
    // system's resolver as a station would.
    WriteWhole(dir / "servers.conf", "connect = localhost:" + std::to_string(kiss.port()) + "\n" +
                                          "influx-url = " + influx.url() + "\n" +
                                          "sids-url = " + database.url() + "\n");

    // Until the client comes, or the test gives up on it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < until && !std::filesystem::exists(dir / "done")) {
        if (kiss.accept(std::chrono::seconds(1))) {
            kiss.send(pass);
            break;
        }
    }
    kiss.dropClient();
    kiss.stopListening();

    if (!WaitForFile(dir / "done", std::chrono::seconds(300))) {
        std::cerr << "the test never said it was done\n";
        return 1;
    }
    const nlohmann::json answer = nlohmann::json::parse(
        norvane::testing::Http(influx.url() + "/query",
                               "db=norvane&q=" + norvane::testing::UrlEncoded("SELECT count(rssi) FROM norvane_com"),
                               false, user, password)
            .body,
        nullptr, false);
    // No series at all when the database holds no point.
    const nlohmann::json::json_pointer result("/results/0"), error("/results/0/error"),
        count("/results/0/series/0/values/0/1");
    std::string points = "unknown (" + answer.dump() + ")";
    if (!answer.is_discarded() && answer.contains(result) && !answer.contains(error))
        points = answer.contains(count) ? answer.at(count).dump() : "0";
    WriteWhole(dir / "received", "points " + points + "\n" +
                                      "frames " + std::to_string(database.takenCount()) + "\n");
    return 0;
}
