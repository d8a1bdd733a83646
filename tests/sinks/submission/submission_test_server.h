#pragma once

// A frame-sharing server played by a test or a benchmark on the loopback
// address: it takes POSTs by the SiDS convention and checks every field as
// the satellite database does (form body, required fields and their forms),
// answers 201 with an empty body or 400 with the reason, and keeps what it
// took in order. It can be told to be down (no connection), to answer 503,
// or to refuse chosen frames; and, as a database whose answers go astray, to
// keep a frame and then hang, answer late or drop the connection without an
// answer. Connections are kept alive. No test framework in here, so that the
// benchmark shares it.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace norvane::testing {

using SubmissionFields = std::map<std::string, std::string>;

class SubmissionTestServer {
public:
    SubmissionTestServer() { listen(); acceptor_ = std::thread([this] { acceptLoop(); }); }
    ~SubmissionTestServer()
    {
        stopping_ = true;
        setDown(true);
        if (acceptor_.joinable())
            acceptor_.join();
        std::vector<std::thread> handlers;
        {
            std::lock_guard lock(mutex_);
            handlers.swap(handlers_);
        }
        for (auto& handler : handlers)
            handler.join();
        if (reserved_ >= 0)
            ::close(reserved_);
    }
    SubmissionTestServer(const SubmissionTestServer&) = delete;
    SubmissionTestServer& operator=(const SubmissionTestServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/api/telemetry/"; }

    // Down: the port refuses connections and open ones are dropped. Up again
    // on the same port, which a socket bound to it (and not listening) keeps
    // meanwhile: a port left free may be taken by any other program's
    // connection, and the server could not come back.
    void setDown(bool down)
    {
        std::lock_guard lock(mutex_);
        if (down && listener_ >= 0) {
            reserved_ = Bound(port_);
            ::close(listener_);
            listener_ = -1;
            for (const int fd : clients_)
                ::shutdown(fd, SHUT_RDWR);
        } else if (!down && listener_ < 0 && !stopping_) {
            if (reserved_ >= 0 && ::listen(reserved_, 16) == 0)
                listener_ = std::exchange(reserved_, -1);
            else
                listen();
        }
    }
    // Every request answered 503, as a server that is overloaded.
    void setBusy(bool busy) { busy_ = busy; }

    // What becomes of the answer to a frame the server took (it is kept
    // before this): sent at once, after a delay, never (the connection
    // hangs until the behaviour changes, then closes), or lost with the
    // connection, closed at once.
    // `times`: for that many answers, then they are given again; -1: until changed.
    enum class AnswerFate { Given, Late, Hung, Dropped };
    void setAnswerFate(AnswerFate fate, std::chrono::milliseconds delay = std::chrono::milliseconds(0), int times = -1)
    {
        std::lock_guard lock(mutex_);
        fate_ = fate;
        delay_ = delay;
        fateLeft_ = times;
    }

    // Every request gets this answer, its frame not taken, until cleared:
    // what a server that is not the database, or one that asks for time, says.
    struct Canned {
        int status = 0;
        std::string reason;
        std::string headers;  // whole lines, each ending in CR LF
        std::string body;
    };
    void setCanned(std::optional<Canned> canned)
    {
        std::lock_guard lock(mutex_);
        canned_ = std::move(canned);
    }
    // When each canned answer was given.
    std::vector<std::chrono::steady_clock::time_point> cannedTimes() const
    {
        std::lock_guard lock(mutex_);
        return cannedTimes_;
    }
    // Takes submissions without keeping their fields (takenCount() still
    // counts them), so that a benchmark's hundred thousand cost no memory.
    void keepCountOnly() { countOnly_ = true; }
    // A frame whose hex holds `part` is answered 400.
    void refuseFramesWith(const std::string& part)
    {
        std::lock_guard lock(mutex_);
        refused_.insert(part);
    }

    // The submissions answered 201, in the order taken.
    std::vector<SubmissionFields> taken() const
    {
        std::lock_guard lock(mutex_);
        return taken_;
    }
    std::size_t takenCount() const
    {
        std::lock_guard lock(mutex_);
        return takenCount_;
    }
    // Requests answered 400, with the reasons given.
    std::vector<std::string> badRequests() const
    {
        std::lock_guard lock(mutex_);
        return bad_;
    }
    int connections() const { return connections_; }

    // Waits until `count` submissions were taken.
    bool waitForTaken(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(20)) const
    {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (takenCount() < count) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    // Why a form body would be refused by the database; empty when it is taken.
    static std::string Problem(const std::string& contentType, const std::string& body, SubmissionFields& fields)
    {
        if (contentType.rfind("application/x-www-form-urlencoded", 0) != 0)
            return "Content type not supported: " + contentType;
        fields = ParseForm(body);
        for (const char* name : {"noradID", "source", "timestamp", "frame", "locator", "longitude", "latitude",
                                 "version"})
            if (fields.count(name) == 0)
                return std::string("Missing request parameter: '") + name + "'";
        static const std::regex number("[0-9]+");
        static const std::regex time("[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\\.[0-9]{3}Z");
        static const std::regex hex("([0-9A-F]{2})+");
        static const std::regex longitude("([0-9]{1,3}\\.[0-9]{5})([EW])");
        static const std::regex latitude("([0-9]{1,2}\\.[0-9]{5})([NS])");
        std::smatch match;
        if (!std::regex_match(fields["noradID"], number))
            return "{\"noradID\": [\"A valid integer is required.\"]}";
        if (fields["source"].empty() || fields["source"].size() > 45)
            return "{\"source\": [\"Ensure this field has no more than 45 characters.\"]}";
        if (!std::regex_match(fields["timestamp"], time))
            return "{\"timestamp\": [\"Datetime has wrong format.\"]}";
        if (!std::regex_match(fields["frame"], hex))
            return "{\"frame\": [\"Not upper-case hex without spaces.\"]}";
        if (fields["locator"] != "longLat")
            return "{\"locator\": [\"Only longLat is read.\"]}";
        if (!std::regex_match(fields["longitude"], match, longitude) || std::stod(match[1]) > 180)
            return "{\"lng\": [\"Ensure this value is within -180..180.\"]}";
        if (!std::regex_match(fields["latitude"], match, latitude) || std::stod(match[1]) > 90)
            return "{\"lat\": [\"Ensure this value is within -90..90.\"]}";
        if (fields["version"].empty())
            return "{\"version\": [\"This field may not be blank.\"]}";
        return "";
    }

    static SubmissionFields ParseForm(const std::string& body)
    {
        SubmissionFields fields;
        std::size_t from = 0;
        while (from <= body.size()) {
            std::size_t end = body.find('&', from);
            if (end == std::string::npos)
                end = body.size();
            const std::string pair = body.substr(from, end - from);
            const std::size_t equals = pair.find('=');
            if (equals != std::string::npos)
                fields[Decode(pair.substr(0, equals))] = Decode(pair.substr(equals + 1));
            from = end + 1;
        }
        return fields;
    }

private:
    static std::string Decode(const std::string& text)
    {
        std::string out;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+')
                out += ' ';
            else if (text[i] == '%' && i + 2 < text.size())
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)), i += 2;
            else
                out += text[i];
        }
        return out;
    }

    // A socket bound to 127.0.0.1:`port` (0: any free one) that others may
    // bind as well while it lives; -1 when that fails.
    static int Bound(int port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof on);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    void listen()
    {
        const int fd = Bound(port_);
        sockaddr_in address{};
        socklen_t size = sizeof address;
        if (fd < 0 || ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        port_ = ntohs(address.sin_port);
        listener_ = fd;
    }

    void acceptLoop()
    {
        while (!stopping_) {
            int listener = -1;
            {
                std::lock_guard lock(mutex_);
                listener = listener_;
            }
            if (listener < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                continue;
            }
            pollfd watch{listener, POLLIN, 0};
            if (::poll(&watch, 1, 20) <= 0)
                continue;
            std::lock_guard lock(mutex_);
            if (listener_ != listener)
                continue;
            const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++connections_;
            clients_.insert(client);
            handlers_.emplace_back([this, client] { serve(client); });
        }
    }

    // Requests one after another on one connection, until the client closes.
    void serve(int fd)
    {
        std::string in;
        char chunk[8192];
        for (;;) {
            std::size_t headEnd = in.find("\r\n\r\n");
            while (headEnd == std::string::npos) {
                const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return close(fd);
                in.append(chunk, static_cast<std::size_t>(got));
                headEnd = in.find("\r\n\r\n");
            }
            const std::string head = in.substr(0, headEnd);
            const std::size_t length = HeaderNumber(head, "content-length");
            while (in.size() < headEnd + 4 + length) {
                const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return close(fd);
                in.append(chunk, static_cast<std::size_t>(got));
            }
            const std::string body = in.substr(headEnd + 4, length);
            in.erase(0, headEnd + 4 + length);
            const std::string answer = answerFor(head, body);
            if (!answerSurvives())
                return close(fd);
            if (::send(fd, answer.data(), answer.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(answer.size()))
                return close(fd);
        }
    }

    // Waits as the answer's fate asks; false when it is not to be sent.
    bool answerSurvives()
    {
        AnswerFate fate = AnswerFate::Given;
        std::chrono::milliseconds delay{0};
        {
            std::lock_guard lock(mutex_);
            fate = fate_;
            delay = delay_;
            if (fateLeft_ > 0 && --fateLeft_ == 0)
                fate_ = AnswerFate::Given;
        }
        switch (fate) {
        case AnswerFate::Given:
            return true;
        case AnswerFate::Late:
            std::this_thread::sleep_for(delay);
            return !stopping_;
        case AnswerFate::Hung:
            for (;;) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                std::lock_guard lock(mutex_);
                if (stopping_ || fate_ != AnswerFate::Hung)
                    return false;
            }
        case AnswerFate::Dropped:
            return false;
        }
        return true;
    }

    std::string answerFor(const std::string& head, const std::string& body)
    {
        if (busy_)
            return Reply(503, "Service Unavailable", "busy");
        if (head.rfind("POST /api/telemetry/ ", 0) != 0)
            return Reply(404, "Not Found", "not here");
        {
            std::lock_guard lock(mutex_);
            if (canned_) {
                cannedTimes_.push_back(std::chrono::steady_clock::now());
                return Reply(canned_->status, canned_->reason.c_str(), canned_->body, canned_->headers);
            }
        }
        SubmissionFields fields;
        std::string problem = Problem(HeaderText(head, "content-type"), body, fields);
        std::lock_guard lock(mutex_);
        for (const std::string& part : refused_)
            if (problem.empty() && fields["frame"].find(part) != std::string::npos)
                problem = "{\"frame\": [\"This frame is refused by the test.\"]}";
        if (!problem.empty()) {
            bad_.push_back(problem);
            return Reply(400, "Bad Request", problem);
        }
        ++takenCount_;
        if (!countOnly_)
            taken_.push_back(std::move(fields));
        return Reply(201, "Created", "");
    }

    static std::string Reply(int status, const char* reason, const std::string& body,
                             const std::string& headers = "")
    {
        return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + headers +
               "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    }

    static std::string HeaderText(const std::string& head, const std::string& lowerName)
    {
        std::size_t from = head.find("\r\n");
        while (from != std::string::npos && from < head.size()) {
            from += 2;
            const std::size_t end = std::min(head.find("\r\n", from), head.size());
            const std::string line = head.substr(from, end - from);
            const std::size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& c : name)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (colon != std::string::npos && name == lowerName) {
                std::size_t start = colon + 1;
                while (start < line.size() && line[start] == ' ')
                    ++start;
                return line.substr(start);
            }
            from = end;
        }
        return "";
    }
    static std::size_t HeaderNumber(const std::string& head, const std::string& lowerName)
    {
        const std::string text = HeaderText(head, lowerName);
        return text.empty() ? 0 : std::stoul(text);
    }

    void close(int fd)
    {
        std::lock_guard lock(mutex_);
        clients_.erase(fd);
        ::close(fd);
    }

    mutable std::mutex mutex_;
    int listener_ = -1;
    int reserved_ = -1;  // the port, held while the server is down
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> busy_{false};
    std::atomic<bool> countOnly_{false};
    std::size_t takenCount_ = 0;
    std::atomic<int> connections_{0};
    std::set<int> clients_;
    std::set<std::string> refused_;
    std::vector<SubmissionFields> taken_;
    std::vector<std::string> bad_;
    std::optional<Canned> canned_;
    AnswerFate fate_ = AnswerFate::Given;
    std::chrono::milliseconds delay_{0};
    int fateLeft_ = -1;
    std::vector<std::chrono::steady_clock::time_point> cannedTimes_;
    std::thread acceptor_;
    std::vector<std::thread> handlers_;
};

}  // namespace norvane::testing
