#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace norvane {

// The beacons this station submitted in the last ten minutes, so that a copy
// (the same beacon on a second channel, or heard again after a restart) is
// not submitted again. Kept in the file `recent` beside the queue: a line per
// beacon, its time and its information bytes in hex.
class RecentSubmissions {
public:
    static constexpr std::int64_t kWindowMilliseconds = 10 * 60 * 1000;

    // Reads what the file holds of the last ten minutes before `nowMs` and
    // writes the file again with only that.
    void open(const std::string& dir, std::int64_t nowMs);
    ~RecentSubmissions();

    // Whether an equal beacon was noted within the ten minutes before
    // `nowMs`. `information` is the hex of the beacon's information bytes.
    bool contains(std::string_view information, std::int64_t nowMs);
    // Notes a beacon as submitted, in memory and in the file.
    void note(std::string_view information, std::int64_t nowMs);

private:
    void forgetBefore(std::int64_t oldestMs);
    // Writes the file anew with what the last ten minutes hold.
    void rewrite();

    std::string path_;
    int fd_ = -1;
    std::size_t linesInFile_ = 0;
    std::unordered_map<std::string, std::int64_t> last_;
    std::deque<std::pair<std::int64_t, std::string>> order_;
};

}  // namespace norvane
