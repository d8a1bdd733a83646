/*
 * Builds the queue folder of one server and database. The readable part drops trailing slashes and
 * the scheme, replaces any character other than a letter, digit, '.' or '-' with '_', and stops at
 * 80 characters. The hash covers the whole address, scheme included, and the database, so targets
 * whose readable parts collide still get different folders.
 */
#include "influx_queue_folder.h"

#include <cstdint>
#include <cstdio>

namespace norvane {
namespace {

// FNV-1a: names that read alike after the unsafe characters are replaced
// (a slash, a blank) stay apart.
std::uint64_t NameHash(std::string_view text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : text) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool IsSafe(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

std::string InfluxQueueFolder(std::string_view stateFolder, std::string_view url, std::string_view database)
{
    while (!url.empty() && url.back() == '/')
        url.remove_suffix(1);
    // The newline separates address from database in the hashed text, so the split point changes
    // the hash.
    const std::string whole = std::string(url) + '\n' + std::string(database);
    if (const std::size_t scheme = url.find("://"); scheme != std::string_view::npos)
        url.remove_prefix(scheme + 3);
    std::string name;
    for (const char c : std::string(url) + "_" + std::string(database)) {
        if (name.size() >= 80)
            break;
        name += IsSafe(c) ? c : '_';
    }
    // 16 hex digits plus the terminating NUL.
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(NameHash(whole)));
    return std::string(stateFolder) + "/influx/" + name + "-" + hash;
}

}  // namespace norvane
