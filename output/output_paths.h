#pragma once

#include <string>

namespace norvane {

// The report beside a log file: the log file's path with the extension of its
// file name replaced by `extension` (".tlm", ".csv"), or `extension` appended
// when the file name has no dot. Dots in folder names never count.
std::string ReportPath(const std::string& inputPath, const std::string& extension);

// The snapshot of the window: `imagePath`, a folder prefix used as it stands,
// followed by the log file's name with its extension, in any letter case,
// replaced by ".bmp", so a snapshot taken into the log's own folder lands
// beside the log instead of over it.
std::string SnapshotPath(const std::string& imagePath, const std::string& inputPath);

// `path` with the extension of its file name replaced by `extension`.
std::string WithExtension(const std::string& path, const std::string& extension);

// `path` in a form that no program takes for an option: a relative path that
// begins with "-" gets "./" in front; any other path stays as it is.
std::string NotAnOption(const std::string& path);

}  // namespace norvane
