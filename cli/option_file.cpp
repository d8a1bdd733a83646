/*
 * Turns a program's help text and an optional `key = value` file into one merged argv.
 * LongOptionsOfHelp reads from the help which names exist and whether each takes a value.
 * ParseOptionText checks every file line against that list and yields the arguments the line
 * stands for. ReadOptionFile bounds the file before parsing it. ConfigMerge takes --config out of
 * the command line, drops the file's options that the command line (or a replacing group) already
 * gives, and puts the rest of the file's arguments before the command line's own.
 */
#include "option_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <system_error>

#include "decoder/trim_blanks.h"

namespace norvane {
namespace {

bool HoldsControlCharacter(std::string_view text)
{
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        // A tab counts as a blank inside a line; every other byte below 0x20, and DEL, refuses the
        // line. '\n' never gets here, and a trailing '\r' is removed beforehand.
        return (byte < 0x20 && c != '\t') || byte == 0x7F;
    });
}

bool SameLetters(std::string_view a, std::string_view b)
{
    // Case-blind on `a` only, so `b` must be written in lower case; lengths must match too, so
    // "YES" and "Yes" equal "yes" but "yess" does not.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
}

const LongOption* FindOption(const std::vector<LongOption>& options, std::string_view name)
{
    // Exact, case-sensitive match on the name without "--". The pointer returned points into
    // `options`, so it is valid only while that vector is unchanged.
    const auto found = std::find_if(options.begin(), options.end(), [&](const LongOption& o) { return o.name == name; });
    return found == options.end() ? nullptr : &*found;
}

// Options that show something and end the program, the dry run of the
// file's settings, and the file's own.
bool OnlyOnTheCommandLine(std::string_view name)
{
    // Each of these names still has to be listed in the help to get this far.
    return name == "config" || name == "help" || name == "version" || name == "check";
}

}  // namespace

std::vector<LongOption> LongOptionsOfHelp(std::string_view help)
{
    std::vector<LongOption> options;
    while (!help.empty()) {
        const auto lf = help.find('\n');
        const std::string_view line = help.substr(0, lf);
        // A last line without '\n' is still read; the loop ends once `help` is empty.
        help = lf == std::string_view::npos ? std::string_view{} : help.substr(lf + 1);
        // Lines that start with three spaces, or with no dash, are skipped, such as wrapped
        // descriptions.
        if (line.substr(0, 4) != "  --")
            continue;
        const std::string_view rest = line.substr(4);
        // A name is lower-case letters, digits and dashes; a capital or a space right after "  --"
        // gives nameEnd 0, and the line is skipped.
        const auto nameEnd = std::min(rest.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), rest.size());
        if (nameEnd == 0)
            continue;
        // "--name VALUE  description": one space before the placeholder, at
        // least two before the description.
        const std::string_view after = rest.substr(nameEnd);
        bool takesValue = false;
        // "  --record FILE  Record" gives after = " FILE  Record", so the placeholder is FILE and
        // the option takes a value; "  --json  Output" has a second space, so it takes none; "
        // --x FILES..." holds "...", so it takes none either.
        if (after.size() > 1 && after[0] == ' ' && after[1] != ' ') {
            // When no space follows, find gives npos, npos - 1 is still huge, and substr takes the
            // rest of the line.
            const std::string_view placeholder = after.substr(1, after.find(' ', 1) - 1);
            takesValue = placeholder.find("...") == std::string_view::npos;
        }
        const std::string name(rest.substr(0, nameEnd));
        // An option listed twice takes a value only if every listing of it shows one.
        const auto known = std::find_if(options.begin(), options.end(), [&](const LongOption& o) { return o.name == name; });
        if (known == options.end())
            options.push_back({name, takesValue});
        else
            known->takesValue = known->takesValue && takesValue;
    }
    return options;
}

OptionFileRead ParseOptionText(std::string_view text, const std::string& fileName,
                               const std::vector<LongOption>& options)
{
    OptionFileRead read;
    // Maps each key to the line that first set it, for the "set twice" message; std::less<> lets a
    // string_view key be looked up without a copy.
    std::map<std::string, int, std::less<>> setOnLine;
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    // The byte order mark is skipped only at the very start of the text.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    // `number` counts every line, blank and comment lines too, so that messages name the line as
    // an editor shows it.
    for (int number = 1; !text.empty(); ++number) {
        const auto lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        // Lets files with CRLF line ends be read.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        line = TrimBlanks(line);
        // A comment must start the line; a '#' after a value is part of the value.
        if (line.empty() || line.front() == '#')
            continue;

        const std::string where = fileName + ":" + std::to_string(number) + ": ";
        // Any refused line clears the arguments kept so far, so a bad file gives no options at
        // all, only the problem.
        auto refuse = [&](const std::string& what) {
            read.arguments.clear();
            read.problem = where + what;
            return read;
        };
        if (HoldsControlCharacter(line))
            return refuse("the line holds a control character");
        // The first '=' splits the line, so a value may hold '=': "a = b=c" gives key "a" and
        // value "b=c".
        const auto equals = line.find('=');
        const std::string_view key = TrimBlanks(line.substr(0, equals));
        if (equals == std::string_view::npos || key.empty())
            return refuse("not a line of the form key = value");
        const std::string_view value = TrimBlanks(line.substr(equals + 1));
        const LongOption* option = FindOption(options, key);
        if (!option)
            return refuse("unknown option '" + std::string(key) + "'");
        if (OnlyOnTheCommandLine(key))
            return refuse(std::string(key) + " goes on the command line only");
        // Keys compare exactly, so case matters here too.
        if (const auto earlier = setOnLine.find(key); earlier != setOnLine.end())
            return refuse(std::string(key) + " is set twice (first on line " + std::to_string(earlier->second) + ")");
        setOnLine.emplace(key, number);

        // A value option becomes two arguments, "--name" and its value; a flag becomes "--name"
        // for yes and nothing for no.
        if (option->takesValue) {
            if (value.empty())
                return refuse(std::string(key) + " needs a value");
            read.arguments.push_back("--" + option->name);
            read.arguments.emplace_back(value);
        } else if (SameLetters(value, "yes")) {
            read.arguments.push_back("--" + option->name);
        } else if (!SameLetters(value, "no")) {
            return refuse(std::string(key) + " takes yes or no");
        }
    }
    return read;
}

OptionFileRead ReadOptionFile(const std::string& path, const std::vector<LongOption>& options)
{
    std::error_code error;
    // The error_code form reports a missing or unreadable path through `error` instead of
    // throwing.
    const auto status = std::filesystem::status(path, error);
    if (error)
        return {{}, "cannot read '" + path + "': " + error.message()};
    // file_size is asked only for a regular file, as && stops after a false is_regular_file.
    const bool small = std::filesystem::is_regular_file(status) && std::filesystem::file_size(path, error) <= kOptionFileLimit;
    if (!small || error)
        return {{}, path + ": not a regular file of at most 64 KiB"};

    std::ifstream in(path, std::ios::binary);
    if (!in)
        return {{}, "cannot read '" + path + "': " + std::strerror(errno)};
    // One byte past the limit tells a file that grew since it was looked at.
    std::string text(kOptionFileLimit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A file shorter than the buffer sets eof and fail but not bad, so only a real read error
    // stops here.
    if (in.bad())
        return {{}, "cannot read '" + path + "': " + std::strerror(errno)};
    // gcount is the number of bytes actually read, at most kOptionFileLimit + 1.
    text.resize(static_cast<std::size_t>(in.gcount()));
    if (text.size() > kOptionFileLimit)
        return {{}, path + ": not a regular file of at most 64 KiB"};
    return ParseOptionText(text, path, options);
}

ConfigMerge::ConfigMerge(int argc, char** argv, std::string_view help, const std::vector<ReplacingOptions>& replacing)
{
    // On a problem, the program's name alone.
    arguments_.emplace_back(argc > 0 ? argv[0] : "");
    // Set now so that argv() is usable even when the constructor returns early with a problem.
    pointers_ = {arguments_.front().data(), nullptr};

    const std::vector<LongOption> options = LongOptionsOfHelp(help);
    std::vector<std::string> own;
    std::set<std::string, std::less<>> given;
    const char* configPath = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // After "--" everything is kept as it stands, and none of it is searched for --config.
        if (arg == "--") {
            own.insert(own.end(), argv + i, argv + argc);
            break;
        }
        // Only the separate form "--config FILE" is taken out; the value is the next argument,
        // whatever it looks like.
        if (arg == "--config") {
            if (configPath) {
                problem_ = Problem::Usage;
                message_ = "--config is given twice";
                return;
            }
            if (i + 1 == argc) {
                problem_ = Problem::Usage;
                message_ = "--config needs a file name";
                return;
            }
            configPath = argv[++i];
            continue;
        }
        own.emplace_back(arg);
        // Only "--name" as a whole argument is recognised; other arguments are kept but not
        // recorded in `given`.
        const LongOption* option = arg.substr(0, 2) == "--" ? FindOption(options, arg.substr(2)) : nullptr;
        if (!option)
            continue;
        // Recording the name here is what drops the file's own setting of the same option later
        // on.
        given.insert(option->name);
        // A value is taken as it stands, even one that looks like an option.
        if (option->takesValue && i + 1 < argc)
            own.emplace_back(argv[++i]);
    }

    // A group with given {"json"} and replaced {"influx-url"} marks influx-url as given whenever
    // --json is on the command line, so the file's influx-url is left out.
    for (const ReplacingOptions& group : replacing)
        if (std::any_of(group.given.begin(), group.given.end(), [&](const std::string& name) { return given.contains(name); }))
            given.insert(group.replaced.begin(), group.replaced.end());
    if (configPath) {
        const OptionFileRead file = ReadOptionFile(configPath, options);
        if (!file.problem.empty()) {
            problem_ = Problem::File;
            message_ = file.problem;
            return;
        }
        // The file's arguments come in pairs or singles; `count` comes from the option, which is
        // always found, since ParseOptionText emits known options only, and `i` skips past a
        // value.
        for (std::size_t i = 0; i < file.arguments.size(); ++i) {
            const LongOption* option = FindOption(options, std::string_view(file.arguments[i]).substr(2));
            const std::size_t count = option->takesValue ? 2 : 1;
            if (!given.contains(option->name))
                arguments_.insert(arguments_.end(), file.arguments.begin() + static_cast<long>(i),
                                  file.arguments.begin() + static_cast<long>(i + count));
            i += count - 1;
        }
    }
    // The command line's own arguments come after the file's.
    arguments_.insert(arguments_.end(), own.begin(), own.end());
    // Pointers are taken only after every insert, since growing the vector can move the strings
    // and their data.
    pointers_.clear();
    for (std::string& argument : arguments_)
        pointers_.push_back(argument.data());
    pointers_.push_back(nullptr);
}

}  // namespace norvane
