#pragma once

// Runs a benchmark's measurement in a child process of its own, so that its
// peak resident memory is its own, and hands back what it printed or how
// long it took.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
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

// Runs a program with standard output thrown away and measures it from the
// outside: wall time and the child's own peak resident memory.
inline ChildResult RunChild(const std::vector<std::string>& args)
{
    std::vector<std::string> copy = args;
    std::vector<char*> argv;
    for (auto& a : copy)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);

    ChildResult result;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    result.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
    result.peakBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace norvane::bench
