#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

namespace norvane {

// The beacons submitted lately, so that a copy (the same beacon on a second
// channel, heard by another run on the same queue, or heard again after a
// restart) is not submitted again. Two frames are one beacon when their
// information bytes are equal and they were received within ten minutes of
// each other. Kept in the file `recent` beside the queue: a line per beacon,
// when it was noted, its receive time and its information bytes in hex.
// Only the program that sends writes the file; others read it.
class RecentSubmissions {
public:
    static constexpr std::int64_t kWindowMilliseconds = 10 * 60 * 1000;

    enum class Use { ReadOnly, Writing };
    // Reads what the file in `dir` holds of what was noted in the last ten
    // minutes before `nowMs`; Writing also writes the file again with only
    // that, and notes go to it from then on. Opening again reads the file
    // afresh: another program may have sent meanwhile.
    void open(const std::string& dir, std::int64_t nowMs, Use use);
    ~RecentSubmissions();

    // Whether a beacon with these information bytes (hex), received within
    // ten minutes of `receivedMs`, was noted within the ten minutes before `nowMs`.
    bool contains(std::string_view information, std::int64_t receivedMs, std::int64_t nowMs);
    // Notes a beacon as submitted: in memory, and in the file when writing.
    void note(std::string_view information, std::int64_t receivedMs, std::int64_t nowMs);

private:
    struct Noted {
        std::int64_t notedMs = 0;
        std::int64_t receivedMs = 0;
    };
    // Beacons are known by a 64-bit hash of their information bytes, so that
    // a queue of a million frames drained within ten minutes keeps memory
    // small; two beacons of one hash within ten minutes are too unlikely to
    // weigh (about one in 10^9 for 300,000 beacons).
    using Key = std::uint64_t;
    static Key KeyOf(std::string_view information);
    void forgetBefore(std::int64_t oldestMs);
    void closeFile();

    std::string path_;
    int fd_ = -1;
    std::size_t linesInFile_ = 0;
    std::unordered_map<Key, Noted> last_;
    std::deque<std::pair<Noted, Key>> order_;
};

}  // namespace norvane
