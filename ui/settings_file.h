#pragma once

#include <optional>
#include <string>

namespace norvane {

// What conf.ini asks for; a key the file does not set stays empty.
struct StartupSettings {
    std::optional<std::string> imagePath;
    std::optional<bool> showSnapshotButton;
};

// Applies the lines of a conf.ini text in file order, so for each key the
// last line that sets it decides. A line ends at CR LF or at a lone LF.
// Keys and the value YES match in any letter case; the IMAGE_PATH value
// keeps the letter case in which it stands, because file names are
// case-sensitive here.
StartupSettings ParseSettingsText(const std::string& text);

// The settings file beside the program, or else the one in the user's
// configuration folder; empty when neither exists.
std::string FindSettingsFile(const std::string& programDir, const std::string& configDir);

// Where snapshots go when conf.ini does not say: the program's directory,
// unless an installed program may not write there.
std::string DefaultImagePath(const std::string& programDir, bool programDirWritable, const std::string& picturesDir);

}  // namespace norvane
