#include "recent_submissions.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace norvane {

void RecentSubmissions::open(const std::string& dir, std::int64_t nowMs)
{
    const std::string path = dir + "/recent";
    {
        std::ifstream in(path);
        std::string line;
        while (std::getline(in, line)) {
            const std::size_t space = line.find(' ');
            if (space == std::string::npos)
                continue;
            long long ms = 0;
            if (std::sscanf(line.c_str(), "%lld", &ms) != 1 || ms < nowMs - kWindowMilliseconds)
                continue;
            std::string information = line.substr(space + 1);
            last_[information] = ms;
            order_.emplace_back(ms, std::move(information));
        }
    }
    path_ = path;
    rewrite();
}

void RecentSubmissions::rewrite()
{
    // Renamed over the old file, so that a crash leaves one or the other whole.
    const std::string fresh = path_ + ".new";
    {
        std::ofstream out(fresh, std::ios::trunc);
        for (const auto& [ms, information] : order_)
            out << ms << ' ' << information << '\n';
    }
    std::rename(fresh.c_str(), path_.c_str());
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    linesInFile_ = order_.size();
}

RecentSubmissions::~RecentSubmissions()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void RecentSubmissions::forgetBefore(std::int64_t oldestMs)
{
    while (!order_.empty() && order_.front().first < oldestMs) {
        const auto found = last_.find(order_.front().second);
        if (found != last_.end() && found->second == order_.front().first)
            last_.erase(found);
        order_.pop_front();
    }
}

bool RecentSubmissions::contains(std::string_view information, std::int64_t nowMs)
{
    forgetBefore(nowMs - kWindowMilliseconds);
    return last_.count(std::string(information)) != 0;
}

void RecentSubmissions::note(std::string_view information, std::int64_t nowMs)
{
    std::string key(information);
    last_[key] = nowMs;
    if (fd_ >= 0) {
        const std::string line = std::to_string(nowMs) + ' ' + key + '\n';
        [[maybe_unused]] const ssize_t wrote = ::write(fd_, line.data(), line.size());
    }
    order_.emplace_back(nowMs, std::move(key));
    // A station that runs for months keeps the file at ten minutes' worth.
    if (++linesInFile_ > 2 * order_.size() + 1000)
        rewrite();
}

}  // namespace norvane
