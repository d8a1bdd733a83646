#include "settings_file.h"

#include <array>
#include <filesystem>
#include <string_view>

namespace norvane {
namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c; }

bool SameLetters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Upper(a[i]) != Upper(b[i]))
            return false;
    return true;
}

// Only the space counts as a blank: a tab stays part of key or value.
std::string_view TrimSpaces(std::string_view s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    const auto last = s.find_last_not_of(' ');
    return s.substr(first, last - first + 1);
}

using KeyRule = void (*)(StartupSettings&, std::string_view value);

struct KeyEntry {
    std::string_view key;
    KeyRule apply;
};

constexpr std::array<KeyEntry, 2> kKeys{{
    {"IMAGE_PATH", [](StartupSettings& s, std::string_view value) { s.imagePath = std::string(value); }},
    {"SCREENSHOT",
     [](StartupSettings& s, std::string_view value) { s.showSnapshotButton = SameLetters(value, "YES"); }},
}};

void ApplyLine(StartupSettings& settings, std::string_view line)
{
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

StartupSettings ParseSettingsText(const std::string& text)
{
    StartupSettings settings;
    std::string_view rest(text);
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        std::string_view line = rest.substr(0, lf);
        rest = lf == std::string_view::npos ? std::string_view{} : rest.substr(lf + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        ApplyLine(settings, line);
    }
    return settings;
}

std::string FindSettingsFile(const std::string& programDir, const std::string& configDir)
{
    for (const auto& dir : {programDir, configDir}) {
        if (dir.empty())
            continue;
        const std::filesystem::path candidate = std::filesystem::path(dir) / "conf.ini";
        std::error_code ignored;
        if (std::filesystem::is_regular_file(candidate, ignored))
            return candidate.string();
    }
    return {};
}

std::string DefaultImagePath(const std::string& programDir, bool programDirWritable, const std::string& picturesDir)
{
    const std::string& dir = programDirWritable || picturesDir.empty() ? programDir : picturesDir;
    if (!dir.empty() && dir.back() == '/')
        return dir;
    return dir + '/';
}

}  // namespace norvane
