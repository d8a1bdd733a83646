#pragma once

// A command-line program's long options read from a file, for a station that
// runs the program unattended:
//
//     # a comment
//     connect = 127.0.0.1:8001
//     record = /var/lib/norvane-decoder/station.kss
//     retry = yes
//
// The keys are the options' names without "--". An option that takes no value
// is given with `yes` and left out with `no`. The options that a file may
// hold are those that the program's help lists, so an option added to the
// help can be set in a file at once.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

// A long option as the help shows it: "  --record FILE  ..." takes a value,
// "  --json  ..." takes none.
struct LongOption {
    std::string name;  // without "--"
    bool takesValue = false;
};

// The options listed in `help` on lines that start with two spaces and "--".
// A placeholder ending in "..." names the files that follow as operands, not
// a value; an option listed both with and without a value takes none.
std::vector<LongOption> LongOptionsOfHelp(std::string_view help);

// A config file is read only when it is a regular file of at most this size:
// a FIFO would block the start, a huge file would be read into memory.
inline constexpr std::size_t kOptionFileLimit = 64 * 1024;

struct OptionFileRead {
    // "--name" or "--name", "value" for each option set, in file order.
    std::vector<std::string> arguments;
    // "FILE:LINE: what is wrong", or "FILE: ..." for the file as a whole;
    // empty when the file was read.
    std::string problem;
};

// The arguments that a config file's text stands for; `fileName` names it in
// problems. An unknown key, a key set twice, a line that is neither
// `key = value`, a `#` comment nor blank, a value other than yes or no for an
// option without one, and a value that is missing or holds a control
// character are refused. The options that only show something (help,
// version), the dry run of a file's settings (check) and `config` itself
// have no place in a file.
OptionFileRead ParseOptionText(std::string_view text, const std::string& fileName,
                               const std::vector<LongOption>& options);

OptionFileRead ReadOptionFile(const std::string& path, const std::vector<LongOption>& options);

// Options that choose one thing together, such as the form of the output:
// when the command line gives any of `given`, the file's `replaced` are left
// out, so that `--json` replaces a file's `influx-url`.
struct ReplacingOptions {
    std::vector<std::string> given;
    std::vector<std::string> replaced;
};

// The command line with `--config FILE` taken out and the file's options put
// before the command line's own; an option that the command line gives is
// left out of the file's, so the command line wins.
class ConfigMerge {
public:
    ConfigMerge(int argc, char** argv, std::string_view help, const std::vector<ReplacingOptions>& replacing = {});

    enum class Problem { None, Usage, File };
    Problem problem() const { return problem_; }
    const std::string& message() const { return message_; }

    // The merged command line, argv[0] first and a null pointer last; valid
    // as long as this object lives.
    int argc() const { return static_cast<int>(arguments_.size()); }
    char** argv() { return pointers_.data(); }

private:
    std::vector<std::string> arguments_;
    std::vector<char*> pointers_;
    Problem problem_ = Problem::None;
    std::string message_;
};

}  // namespace norvane
