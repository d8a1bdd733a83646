#include "recent_submissions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace norvane {

void RecentSubmissions::open(const std::string& dir, std::int64_t nowMs, Use use)
{
    closeFile();
    last_.clear();
    order_.clear();
    path_ = dir + "/recent";
    {
        std::ifstream in(path_);
        std::string line;
        while (std::getline(in, line)) {
            // "noted received information", or "noted information" as an
            // older run wrote it, noting beacons when they were received.
            const std::size_t first = line.find(' ');
            const std::size_t second = line.find(' ', first == std::string::npos ? first : first + 1);
            char* end = nullptr;
            const long long noted = std::strtoll(line.c_str(), &end, 10);
            if (first == std::string::npos || end != line.c_str() + first || noted < nowMs - kWindowMilliseconds)
                continue;
            long long received = noted;
            std::size_t from = first + 1;
            if (second != std::string::npos) {
                received = std::strtoll(line.c_str() + first + 1, &end, 10);
                if (end != line.c_str() + second)
                    continue;
                from = second + 1;
            }
            std::string information = line.substr(from);
            if (information.empty())
                continue;
            last_[information] = {noted, received};
            order_.emplace_back(Noted{noted, received}, std::move(information));
        }
    }
    if (use == Use::Writing)
        rewrite();
}

void RecentSubmissions::rewrite()
{
    // Renamed over the old file, so that a crash leaves one or the other whole.
    const std::string fresh = path_ + ".new";
    {
        std::ofstream out(fresh, std::ios::trunc);
        for (const auto& [noted, information] : order_)
            out << noted.notedMs << ' ' << noted.receivedMs << ' ' << information << '\n';
    }
    std::rename(fresh.c_str(), path_.c_str());
    closeFile();
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    linesInFile_ = order_.size();
}

void RecentSubmissions::closeFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

RecentSubmissions::~RecentSubmissions() { closeFile(); }

void RecentSubmissions::forgetBefore(std::int64_t oldestMs)
{
    while (!order_.empty() && order_.front().first.notedMs < oldestMs) {
        const auto found = last_.find(order_.front().second);
        if (found != last_.end() && found->second.notedMs == order_.front().first.notedMs)
            last_.erase(found);
        order_.pop_front();
    }
}

bool RecentSubmissions::contains(std::string_view information, std::int64_t receivedMs, std::int64_t nowMs)
{
    forgetBefore(nowMs - kWindowMilliseconds);
    const auto found = last_.find(std::string(information));
    return found != last_.end() && std::llabs(found->second.receivedMs - receivedMs) < kWindowMilliseconds;
}

void RecentSubmissions::note(std::string_view information, std::int64_t receivedMs, std::int64_t nowMs, bool durably)
{
    std::string key(information);
    const Noted noted{nowMs, receivedMs};
    last_[key] = noted;
    if (fd_ >= 0) {
        const std::string line = std::to_string(nowMs) + ' ' + std::to_string(receivedMs) + ' ' + key + '\n';
        [[maybe_unused]] const ssize_t wrote = ::write(fd_, line.data(), line.size());
        if (durably)
            ::fdatasync(fd_);
    }
    order_.emplace_back(noted, std::move(key));
    // A station that runs for months keeps the file at ten minutes' worth.
    if (fd_ >= 0 && ++linesInFile_ > 2 * order_.size() + 1000)
        rewrite();
}

}  // namespace norvane
