/*
 * Reads a settings file of KEY=VALUE lines into StartupSettings and finds where such files and
 * snapshots live. ReadSettingsFile reads at most kSettingsReadLimit bytes through
 * ReadSettingsText, which keeps whole lines only. ParseSettingsText then splits the text with
 * ForEachSettingsLine, and ApplyLine hands each recognised key to its handler in kKeys.
 * SettingsFileNotes turns the refusal flag and the cut-short flag into one status-line text.
 */
#include "settings_file.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <string_view>

namespace norvane {
namespace {

// Only the space counts as a blank: a tab stays part of key or value.
std::string_view TrimSpaces(std::string_view s)
{
    // For example, "  a b  " gives "a b"; a text of spaces only gives an empty view.
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

using KeyRule = void (*)(StartupSettings&, std::string_view value);

// One recognised key and the handler that stores its value; ApplyLine compares keys through
// SameLetters, so the letter case of the key does not matter.
struct KeyEntry {
    std::string_view key;
    KeyRule apply;
};

bool HoldsControlCharacter(std::string_view text)
{
    // The cast keeps bytes of 0x80 and above, such as UTF-8 letters, out of the test; only
    // 0x00–0x1F and DEL count.
    for (const char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            return true;
    return false;
}

void ApplyImagePath(StartupSettings& s, std::string_view value)
{
    // This is set on every IMAGE_PATH line, so a later valid line clears the refusal of an earlier
    // one.
    s.imagePathRefused = HoldsControlCharacter(value);
    if (value.empty() || s.imagePathRefused)
        s.imagePath.reset();
    else
        s.imagePath = std::string(value);
}

// A SCREENSHOT value other than YES (in any case) sets false rather than leaving the setting
// unset.
constexpr std::array<KeyEntry, 2> kKeys{{
    {"IMAGE_PATH", ApplyImagePath},
    {"SCREENSHOT",
     [](StartupSettings& s, std::string_view value) { s.showSnapshotButton = SameLetters(value, "YES"); }},
}};

void ApplyLine(StartupSettings& settings, std::string_view line)
{
    // Only a '#' in the very first column marks a comment; lines without '=' and unknown keys are
    // skipped silently.
    if (line.empty() || line.front() == '#')
        return;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos)
        return;
    const auto key = TrimSpaces(line.substr(0, equals));
    const auto value = TrimSpaces(line.substr(equals + 1));
    for (const auto& entry : kKeys)
        if (SameLetters(key, entry.key))
            entry.apply(settings, value);
}

}  // namespace

bool SameLetters(std::string_view a, std::string_view b)
{
    const auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; };
    // The sizes are compared first, so both strings can be indexed in the loop.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (upper(a[i]) != upper(b[i]))
            return false;
    return true;
}

void ForEachSettingsLine(std::string_view text, const std::function<void(std::string_view line)>& apply)
{
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // substr clamps on a text shorter than three bytes, so short texts compare unequal instead of
    // failing.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    while (!text.empty()) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // For "a\nb" the lines are "a" and "b"; a final "\n" yields no empty last line, because
        // the loop ends when the text is empty.
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        apply(line);
    }
}

StartupSettings ParseSettingsText(const std::string& text)
{
    StartupSettings settings;
    ForEachSettingsLine(text, [&](std::string_view line) { ApplyLine(settings, line); });
    return settings;
}

SettingsText ReadSettingsText(const std::string& path)
{
    SettingsText read;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return read;
    // Read in pieces: a settings file is small as a rule, and a huge one
    // costs no more memory than the limit.
    std::string& text = read.text;
    std::array<char, 4096> piece;
    while (text.size() < kSettingsReadLimit) {
        // wanted shrinks near the limit, so text never grows past kSettingsReadLimit; a short read
        // means end of file or an error.
        const std::size_t wanted = std::min(piece.size(), kSettingsReadLimit - text.size());
        in.read(piece.data(), static_cast<std::streamsize>(wanted));
        const auto got = static_cast<std::size_t>(in.gcount());
        text.append(piece.data(), got);
        if (got < wanted)
            break;
    }
    // A file of exactly 65536 bytes is not cut short, because peek then reports end of file.
    read.cutShort = text.size() == kSettingsReadLimit && in.peek() != std::ifstream::traits_type::eof();
    if (read.cutShort) {
        // The line that the limit cuts through is not applied in part.
        const std::size_t lastLineEnd = text.rfind('\n');
        // If the first 64 KiB hold no newline, nothing of the file is applied.
        text.resize(lastLineEnd == std::string::npos ? 0 : lastLineEnd + 1);
    }
    return read;
}

SettingsFile ReadSettingsFile(const std::string& path)
{
    SettingsFile file;
    const SettingsText read = ReadSettingsText(path);
    file.cutShort = read.cutShort;
    file.settings = ParseSettingsText(read.text);
    return file;
}

std::string CutShortNote(std::string_view fileName)
{
    // 64 KiB is kSettingsReadLimit (64 * 1024).
    return std::string(fileName) + " was read only up to its first 64 KiB";
}

std::string SettingsFileNotes(const SettingsFile& file)
{
    std::string notes;
    if (file.settings.imagePathRefused)
        notes = "conf.ini's IMAGE_PATH holds a control character and was ignored";
    if (file.cutShort)
        notes += std::string(notes.empty() ? "" : "; ") + CutShortNote("conf.ini");
    return notes;
}

std::string FindSettingsFile(const std::string& programDir, const std::string& configDir, std::string_view fileName)
{
    // The program's directory is tried first, so a file there wins over the one in the
    // configuration folder.
    for (const auto& dir : {programDir, configDir}) {
        if (dir.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(dir) / fileName;
        std::error_code ignored;
        // Errors such as a missing or unreadable path are taken as "no file" and never thrown.
        if (std::filesystem::is_regular_file(candidate, ignored))
            return candidate.string();
    }
    return {};
}

namespace {

bool IsSystemFolder(std::string_view dir)
{
    for (const std::string_view top : {"/usr", "/opt", "/bin", "/sbin", "/lib", "/etc"})
        if (dir.substr(0, top.size()) == top && (dir.size() == top.size() || dir[top.size()] == '/'))
            return true;
    return false;
}

}  // namespace

std::string DefaultImagePath(const std::string& programDir, bool programDirWritable, const std::string& picturesDir)
{
    const bool programDirFits = programDirWritable && !IsSystemFolder(programDir);
    // With no pictures folder, the program directory is used even when it does not fit.
    const std::string& dir = programDirFits || picturesDir.empty() ? programDir : picturesDir;
    if (!dir.empty() && dir.back() == '/')
        return dir;
    return dir + '/';
}

}  // namespace norvane
