#pragma once

// Runs a benchmark's measurement in a child process of its own, so that its
// peak resident memory is its own, and hands back what it printed.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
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

}  // namespace norvane::bench
