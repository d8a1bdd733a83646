#include "recent_submissions.h"

#include <fcntl.h>
#include <sys/stat.h>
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
    // Writing, the file is written anew with what it holds of the last ten
    // minutes, and renamed over the old one, so that a crash leaves one or
    // the other whole.
    const std::string fresh = path_ + ".new";
    std::ofstream out;
    if (use == Use::Writing)
        out.open(fresh, std::ios::trunc);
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
            const std::string_view information = std::string_view(line).substr(from);
            if (information.empty())
                continue;
            const Key key = KeyOf(information);
            last_[key] = {noted, received};
            order_.emplace_back(Noted{noted, received}, key);
            if (out.is_open())
                out << noted << ' ' << received << ' ' << information << '\n';
        }
    }
    if (use == Use::ReadOnly)
        return;
    out.close();
    ::chmod(fresh.c_str(), 0600);  // what the station heard is its user's alone
    std::rename(fresh.c_str(), path_.c_str());
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    linesInFile_ = order_.size();
}

RecentSubmissions::Key RecentSubmissions::KeyOf(std::string_view information)
{
    return std::hash<std::string_view>{}(information);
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
    const auto found = last_.find(KeyOf(information));
    return found != last_.end() && std::llabs(found->second.receivedMs - receivedMs) < kWindowMilliseconds;
}

void RecentSubmissions::note(std::string_view information, std::int64_t receivedMs, std::int64_t nowMs)
{
    const Key key = KeyOf(information);
    const Noted noted{nowMs, receivedMs};
    last_[key] = noted;
    order_.emplace_back(noted, key);
    if (fd_ < 0)
        return;
    const std::string line =
        std::to_string(nowMs) + ' ' + std::to_string(receivedMs) + ' ' + std::string(information) + '\n';
    [[maybe_unused]] const ssize_t wrote = ::write(fd_, line.data(), line.size());
    // A station that runs for months keeps the file at ten minutes' worth:
    // the lines of the last ten minutes are read back from it (memory keeps
    // only their hashes) and written anew.
    if (++linesInFile_ > 2 * order_.size() + 1000)
        open(path_.substr(0, path_.size() - std::string_view("/recent").size()), nowMs, Use::Writing);
}

}  // namespace norvane
