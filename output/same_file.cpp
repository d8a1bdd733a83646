/*
 * Compares files by the device and inode numbers that stat reports, so a name only matches when it
 * and a listed file both exist.
 */
#include "same_file.h"

#include <sys/stat.h>

namespace norvane {

bool IsOneOfTheFiles(const std::string& path, const std::vector<std::string>& files)
{
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        return false;
    for (const std::string& file : files) {
        struct stat other {};
        // A listed file that stat cannot read is skipped rather than failing the whole check.
        if (::stat(file.c_str(), &other) == 0 && other.st_dev == target.st_dev && other.st_ino == target.st_ino)
            return true;
    }
    return false;
}

}  // namespace norvane
