#pragma once

// Runs a benchmark's measurement in a child process of its own, so that its
// peak resident memory is its own, and hands back what it printed or how
// long it took; and what every benchmark program shares besides: its
// options, the median of its runs.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace norvane::bench {

struct ChildOutput {
    std::string text;  // standard output
    long peakKiB = 0;  // ru_maxrss
};

// False, said on standard error, when the child could not run or failed.
inline bool RunForOutput(const std::vector<std::string>& args, ChildOutput& output)
{
    int out[2];
    if (pipe(out) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    output.text.clear();
    char buf[256];
    ssize_t got;
    while ((got = read(out[0], buf, sizeof buf)) > 0)
        output.text.append(buf, static_cast<std::size_t>(got));
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::string command;
        for (std::size_t i = 1; i < args.size(); ++i)
            command += (i > 1 ? " " : "") + args[i];
        std::fprintf(stderr, "%s: status %d, output \"%s\"\n", command.c_str(), status, output.text.c_str());
        return false;
    }
    output.peakKiB = usage.ru_maxrss;
    return true;
}

inline double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; }

struct ChildResult {
    double seconds = 0;
    double cpuSeconds = 0;  // user and system time of the child
    double peakBytes = 0;   // ru_maxrss of the child
    int status = -1;
};

// Where a child's output goes, and what environment it gets.
struct ChildStreams {
    std::string out = "/dev/null";
    std::string err;  // empty: this process's standard error
    // Only LC_ALL=C, with no proxy settings that could send loopback traffic
    // elsewhere; else this process's environment.
    bool plainEnvironment = false;
};

// Runs a program and measures it from the outside: wall time and the child's
// own CPU time and peak resident memory.
inline ChildResult RunChild(const std::vector<std::string>& args, const ChildStreams& streams = {})
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    char locale[] = "LC_ALL=C";
    char* plain[] = {locale, nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, streams.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!streams.err.empty())
        posix_spawn_file_actions_addopen(&actions, 2, streams.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    ChildResult result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned =
        posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), streams.plainEnvironment ? plain : environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    result.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// One "--name value" option of a benchmark program, read into a number or a text.
struct Option {
    const char* name;
    std::variant<int*, std::string*> value;
};

// Reads the options that the arguments give; false, said on standard error,
// for one that is unknown or has no value.
inline bool ParseOptions(int argc, char** argv, std::initializer_list<Option> options)
{
    for (int i = 1; i < argc; i += 2) {
        const Option* option = std::find_if(options.begin(), options.end(),
                                            [&](const Option& o) { return std::strcmp(o.name, argv[i]) == 0; });
        if (option == options.end() || i + 1 >= argc) {
            std::fprintf(stderr, "%s: unknown option or no value: %s\n", argv[0], argv[i]);
            return false;
        }
        if (int* const* number = std::get_if<int*>(&option->value))
            **number = std::atoi(argv[i + 1]);
        else
            *std::get<std::string*>(option->value) = argv[i + 1];
    }
    return true;
}

}  // namespace norvane::bench
