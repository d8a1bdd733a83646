// Feeds arbitrary bytes to the conf.ini rules and to the rules that name the
// output files: the text as conf.ini, once parsed in memory and once read
// from a file (also one longer than the read limit), the same text as
// limits.ini, and the text split in two as an image folder and a log's path.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "ui/limits_file.h"
#include "output/output_paths.h"
#include "output/same_file.h"
#include "ui/settings_file.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace norvane;

// Equality on only imagePath, showSnapshotButton and imagePathRefused, the fields whose agreement
// the checks below require.
bool Same(const StartupSettings& a, const StartupSettings& b)
{
    return a.imagePath == b.imagePath && a.showSnapshotButton == b.showSnapshotButton &&
           a.imagePathRefused == b.imagePathRefused;
}

// A byte counts as a control character when it is below 0x20 (tab and newline included) or is DEL.
// The cast matters because char may be signed, which would make bytes from 0x80 up negative and so
// wrongly below 0x20.
bool HoldsControlCharacter(const std::string& text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

// One folder per process, made on the first call. mkdtemp replaces the XXXXXX in the buffer
// itself, which is why pattern.data() is passed. Both statics are set up once, and the second
// registers removal of the folder when the process exits.
const std::filesystem::path& ScratchDir()
{
    static const std::filesystem::path dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "norvane-fuzz-XXXXXX").string();
        Check(mkdtemp(pattern.data()) != nullptr, "scratch folder");
        return std::filesystem::path(pattern);
    }();
    static const bool removedAtExit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }) == 0;
    (void)removedAtExit;
    return dir;
}

// Check ends the run if the stream fails at any point after it is opened.
void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    // A new file each time: ext4 flushes a file truncated and written again
    // when it is closed, which would slow every run to the disk's pace.
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    Check(static_cast<bool>(out), "scratch file written");
}

void CheckSettings(const std::string& text)
{
    const StartupSettings settings = ParseSettingsText(text);
    if (settings.imagePath) {
        // A path that is set is never empty, holds no control character and is not marked refused.
        Check(!settings.imagePath->empty(), "an empty IMAGE_PATH is unset");
        Check(!HoldsControlCharacter(*settings.imagePath), "IMAGE_PATH holds no control character");
        Check(!settings.imagePathRefused, "a path taken is not refused");
    }
    // rfind at position 0 tests for a prefix. Only text without a leading byte-order mark gets one
    // added, and the parse must come out the same.
    if (text.rfind("\xEF\xBB\xBF", 0) != 0)
        Check(Same(ParseSettingsText("\xEF\xBB\xBF" + text), settings), "a byte-order mark changes nothing");

    // The file reader gives what the text gives, within the limit.
    const std::filesystem::path file = ScratchDir() / "conf.ini";
    WriteFile(file, text);
    const SettingsFile read = ReadSettingsFile(file.string());
    // The checks expect every input to fit within kSettingsReadLimit. The file must then give
    // exactly what the in-memory parse gives.
    Check(!read.cutShort && Same(read.settings, settings), "a small file reads as its text");
    // Notes appear exactly when a path was refused, no more and no less.
    Check(SettingsFileNotes(read).empty() == !settings.imagePathRefused, "notes only for a refusal");

    // Past the limit, only the whole lines within it count. Writing and
    // reading 64 KiB is slow beside the rest, so only every fourth input
    // (by its first byte) takes this road.
    if (text.empty() || static_cast<unsigned char>(text[0]) % 4 != 0)
        return;
    std::string longText;
    // Copies are added until the text is past the limit. With a limit of 100 and a 30-byte text,
    // four copies make 120 bytes.
    while (longText.size() <= kSettingsReadLimit)
        longText += text;
    WriteFile(file, longText);
    std::string within = longText.substr(0, kSettingsReadLimit);
    const std::size_t lastLineEnd = within.rfind('\n');
    // Only whole lines within the limit count. "a=1\nb=" becomes "a=1\n", and a stretch with no
    // newline becomes empty.
    within.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
    const SettingsFile cut = ReadSettingsFile(file.string());
    Check(cut.cutShort, "a long file is cut short");
    Check(Same(cut.settings, ParseSettingsText(within)), "a long file reads as its whole lines within the limit");
    Check(!SettingsFileNotes(cut).empty(), "a cut file is noted");
}

// Each entry of a.limits is compared with the entry at the same index in b.limits, and then the
// bad-line count and the first bad line are compared.
bool Same(const LimitsFile& a, const LimitsFile& b)
{
    for (std::size_t i = 0; i < a.limits.size(); ++i) {
        const FieldLimits& x = a.limits[i];
        const FieldLimits& y = b.limits[i];
        if (x.redLow != y.redLow || x.yellowLow != y.yellowLow || x.yellowHigh != y.yellowHigh || x.redHigh != y.redHigh)
            return false;
    }
    return a.badLines == b.badLines && a.firstBadLine == b.firstBadLine;
}

void CheckLimits(const std::string& text)
{
    const LimitsFile file = ParseLimitsText(text);
    // The first bad line is 0 exactly when there is no bad line, so 0 means none.
    Check((file.badLines == 0) == (file.firstBadLine == 0), "the first bad line is named when there is one");
    for (const FieldLimits& limits : file.limits) {
        std::optional<double> before;
        // The limits that are present must not fall in the order red low, yellow low, yellow high,
        // red high; missing ones are skipped. A red low of 1 with a yellow high of 5 and a red
        // high of 3 fails.
        for (const auto& limit : {limits.redLow, limits.yellowLow, limits.yellowHigh, limits.redHigh}) {
            if (!limit)
                continue;
            Check(std::isfinite(*limit), "a limit is a number");
            Check(!before || *before <= *limit, "limits rise from red low to red high");
            before = limit;
        }
        // A value on the inner edge of the range crosses none; one past the
        // red high limit crosses that.
        const std::optional<double> lowEdge = limits.yellowLow ? limits.yellowLow : limits.redLow;
        const std::optional<double> highEdge = limits.yellowHigh ? limits.yellowHigh : limits.redHigh;
        if (const std::optional<double> edge = lowEdge ? lowEdge : highEdge)
            Check(!CrossedLimit(limits, *edge), "a value on the edge of the range lies within it");
        if (limits.redHigh) {
            // nextafter toward infinity gives the next double above red high: 10.0 becomes
            // 10.000000000000002.
            const auto crossing = CrossedLimit(limits, std::nextafter(*limits.redHigh, INFINITY));
            Check(crossing && crossing->kind == LimitKind::RedHigh, "past the red high limit is red");
        }
    }
    if (text.rfind("\xEF\xBB\xBF", 0) != 0)
        Check(Same(ParseLimitsText("\xEF\xBB\xBF" + text), file), "a byte-order mark changes nothing");
    const std::filesystem::path path = ScratchDir() / "limits.ini";
    WriteFile(path, text);
    Check(Same(ReadLimitsFile(path.string()), file), "a small limits file reads as its text");
    Check(LimitsFileNotes(file).empty() == (file.badLines == 0), "notes only for lines ignored");
}

// Index just past the last '/', or 0 when there is none: "a/b.tlm" gives 2.
std::size_t NameStart(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

void CheckPaths(const std::string& imagePath, const std::string& inputPath)
{
    const std::size_t nameStart = NameStart(inputPath);
    for (const char* extension : {".tlm", ".csv"}) {
        const std::string report = ReportPath(inputPath, extension);
        // Both extensions are four characters long, so the last four of the report must equal the
        // extension.
        Check(report.size() >= 4 && report.compare(report.size() - 4, 4, extension) == 0, "report extension");
        // The report keeps the log path up to and including its last '/'.
        Check(report.compare(0, nameStart, inputPath, 0, nameStart) == 0, "the report lies in the log's folder");
        Check(NameStart(report) == nameStart, "no folder is added or removed");
        // Applying the same extension again leaves the report path unchanged.
        Check(WithExtension(report, extension) == report, "a report path is its own report path");
    }

    const std::string bmp = SnapshotPath(imagePath, inputPath);
    // The snapshot must be the image folder text followed by a bare file name that ends in ".bmp".
    Check(bmp.compare(0, imagePath.size(), imagePath) == 0, "the snapshot starts with the image folder");
    const std::string name = bmp.substr(imagePath.size());
    Check(name.find('/') == std::string::npos, "the snapshot adds a file name only");
    Check(name.size() >= 4 && name.compare(name.size() - 4, 4, ".bmp") == 0, "the snapshot is a BMP");
    const std::string png = WithExtension(bmp, ".png");
    // The PNG path must differ from the BMP path, have the same length, and match it in everything
    // but the last four characters.
    Check(png != bmp && png.size() == bmp.size() && png.compare(0, png.size() - 4, bmp, 0, bmp.size() - 4) == 0,
          "the PNG is the BMP's name with its extension changed");

    // A path starting with '-' would be taken as an option. NotAnOption returns it unchanged or
    // with "./" in front, so "-x" gives "./-x"; an empty result is allowed.
    for (const std::string& path : {imagePath, inputPath, bmp}) {
        const std::string safe = NotAnOption(path);
        Check(safe.empty() || safe.front() != '-', "no path reaches the converter as an option");
        Check(safe == path || safe == "./" + path, "only a leading ./ is added");
    }
}

// A file whose name comes from the input, a hard link and a symbolic link
// to it, and another file: only the first three are the same file.
void CheckSameFile(const std::string& bytes)
{
    // '/' and NUL cannot appear inside a file name, so they become '_'. The leading "f" keeps the
    // name from being empty, "." or "..". Taking at most 200 input bytes keeps the name at 201
    // bytes or fewer.
    std::string name = "f";
    for (const char c : bytes.substr(0, 200))
        name += (c == '/' || c == '\0') ? '_' : c;
    const std::filesystem::path dir = ScratchDir();
    const std::string file = (dir / name).string();
    const std::string hard = (dir / "hard").string();
    const std::string soft = (dir / "soft").string();
    const std::string other = (dir / "other").string();
    // link and symlink fail when the target name already exists, so the links from the previous
    // run are removed first.
    for (const std::string& path : {hard, soft})
        std::remove(path.c_str());
    WriteFile(file, "log");
    WriteFile(other, "log");
    Check(::link(file.c_str(), hard.c_str()) == 0 && ::symlink(file.c_str(), soft.c_str()) == 0, "links made");

    const std::vector<std::string> logs{file};
    Check(IsOneOfTheFiles(file, logs) && IsOneOfTheFiles(hard, logs) && IsOneOfTheFiles(soft, logs),
          "a log, its hard link and a link to it are the same file");
    // dir/./name spells the same file a different way and must still match.
    Check(IsOneOfTheFiles((dir / "." / name).string(), logs), "another spelling is the same file");
    Check(!IsOneOfTheFiles(other, logs) && !IsOneOfTheFiles((dir / "missing").string(), logs),
          "another file, or none, is not");
    // An empty list matches nothing.
    Check(!IsOneOfTheFiles(file, {}), "no logs, no match");
    // Only the input-named file is removed. hard, soft and other stay until the next run or the
    // removal at exit.
    std::remove(file.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    CheckSettings(text);
    CheckLimits(text);

    // The text is split at its first newline: "img\nlogs/a" gives "img" and "logs/a". With no
    // newline, the whole text is the image folder and the log path is empty.
    const std::size_t split = text.find('\n');
    const std::string imagePath = text.substr(0, split);
    const std::string inputPath = split == std::string::npos ? std::string() : text.substr(split + 1);
    CheckPaths(imagePath, inputPath);
    // The log path's text also names the file used for the same-file checks.
    CheckSameFile(inputPath);
    return 0;
}
