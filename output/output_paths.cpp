/*
 * Finds the file name by the last '/', so only a dot inside the name counts. ReportPath and
 * SnapshotPath both rest on WithExtension.
 */
#include "output_paths.h"

namespace norvane {

namespace {

std::size_t FileNameStart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

std::string WithExtension(const std::string& path, const std::string& extension)
{
    const std::size_t nameStart = FileNameStart(path);
    const std::size_t dot = path.rfind('.');
    // A dot before the name start lies in a folder: "logs.d/run" gives "logs.d/run.csv".
    if (dot == std::string::npos || dot < nameStart)
        return path + extension;
    return path.substr(0, dot) + extension;
}

std::string ReportPath(const std::string& inputPath, const std::string& extension)
{
    return WithExtension(inputPath, extension);
}

std::string SnapshotPath(const std::string& imagePath, const std::string& inputPath)
{
    const std::string fileName = inputPath.substr(FileNameStart(inputPath));
    // imagePath is joined as given, so a folder needs its own trailing '/'.
    return imagePath + WithExtension(fileName, ".bmp");
}

std::string NotAnOption(const std::string& path)
{
    // An empty path stays empty.
    return !path.empty() && path.front() == '-' ? "./" + path : path;
}

}  // namespace norvane
