#pragma once

#include <string>
#include <vector>

namespace norvane {

// Whether `path` is one of `files` on disk: the same device and inode, so a
// hard link, a symbolic link or a differently spelt name on a case-insensitive
// file system counts as well. A path that does not exist is none of them.
bool IsOneOfTheFiles(const std::string& path, const std::vector<std::string>& files);

}  // namespace norvane
