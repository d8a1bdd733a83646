#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

// What conf.ini asks for; a key the file does not set stays empty.
struct StartupSettings {
    std::optional<std::string> imagePath;
    std::optional<bool> showSnapshotButton;
    // The IMAGE_PATH line that decides held a control character and was
    // refused: a NUL would cut the folder short, so snapshots could land on
    // an unrelated file.
    bool imagePathRefused = false;
};

// Applies the lines of a conf.ini text in file order, so for each key the
// last line that sets it decides. A line ends at CR LF or at a lone LF; a
// UTF-8 byte-order mark before the first line is skipped. Keys and the value
// YES match in any letter case; the IMAGE_PATH value keeps the letter case in
// which it stands, because file names are case-sensitive here. An empty
// IMAGE_PATH, or one holding a control character, leaves the default folder.
StartupSettings ParseSettingsText(const std::string& text);

// conf.ini is read only this far: a huge file (even a sparse one of many
// gigabytes) costs no more than this. The program's other settings files
// (limits.ini) keep to the same limit and the same line rules.
inline constexpr std::size_t kSettingsReadLimit = 64 * 1024;

// Whether two keys or captions are the same when letter case is ignored (ASCII
// letters only), as settings files compare them.
bool SameLetters(std::string_view a, std::string_view b);

// Calls `apply` for each line of a settings text, in file order: a line ends
// at CR LF or at a lone LF, and a UTF-8 byte-order mark before the first line
// is skipped.
void ForEachSettingsLine(std::string_view text, const std::function<void(std::string_view line)>& apply);

// A settings file's text up to kSettingsReadLimit, in whole lines.
struct SettingsText {
    std::string text;
    bool cutShort = false;  // longer than kSettingsReadLimit; the lines past it were not read
};

// Reads the settings file at `path`; a file that cannot be read gives an
// empty text.
SettingsText ReadSettingsText(const std::string& path);

// The status note for a settings file `fileName` cut short at the limit.
std::string CutShortNote(std::string_view fileName);

struct SettingsFile {
    StartupSettings settings;
    bool cutShort = false;  // longer than kSettingsReadLimit; the lines past it were not read
};

// Reads the settings file at `path` up to kSettingsReadLimit, in whole lines;
// a file that cannot be read gives the defaults.
SettingsFile ReadSettingsFile(const std::string& path);

// What the status line says about a settings file read, or "" when all is
// well.
std::string SettingsFileNotes(const SettingsFile& file);

// The settings file `fileName` beside the program, or else the one in the
// user's configuration folder; empty when neither exists.
std::string FindSettingsFile(const std::string& programDir, const std::string& configDir,
                             std::string_view fileName = "conf.ini");

// Where snapshots go when conf.ini does not say: the program's directory when
// it may be written and is no system folder (under /usr, /opt, /bin, /sbin,
// /lib or /etc), else the pictures folder. Even root writes no snapshots
// among installed programs, where a purge would leave them behind.
std::string DefaultImagePath(const std::string& programDir, bool programDirWritable, const std::string& picturesDir);

}  // namespace norvane
