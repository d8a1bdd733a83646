/*
 * Starts a program with posix_spawn, sends its standard output and error to files in a temporary
 * directory (or standard output to a given path), waits for it, and reads the files back into a
 * ProgramRun. The caller's map is the program's entire environment.
 */
#pragma once

// Runs a built program as a user would: arguments, exactly the environment
// given, standard output to a file (or a device), standard error and exit
// status.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/decoder/log_fixtures.h"

namespace norvane::testing {

struct ProgramRun {
    // Exit code of a normal exit; -1 when the program was killed by a signal or could not be
    // started.
    int status = -1;
    std::string out;
    std::string err;
};

inline std::string ReadAll(const std::string& path)
{
    // A file that cannot be opened gives an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// `stdoutTo` names where standard output goes, for instance /dev/full; by
// default it is collected into ProgramRun::out.
inline ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                             const std::map<std::string, std::string>& env, const std::string& stdoutTo = "")
{
    // Holds the captured files and is removed on return, after they have been read back.
    ScratchDir outputs;
    const std::string outPath = stdoutTo.empty() ? outputs.path("out") : stdoutTo;
    const std::string errPath = outputs.path("err");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child before the program starts; O_TRUNC empties a file left from before.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    // Only these pairs reach the program; nothing is inherited from the test process.
    for (const auto& [key, value] : env)
        envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& e : envStrings)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    ProgramRun run;
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the program path must work as given.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << argv[0];
        return run;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (stdoutTo.empty())
        run.out = ReadAll(outPath);
    run.err = ReadAll(errPath);
    return run;
}

}  // namespace norvane::testing
