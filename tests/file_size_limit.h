#pragma once

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

namespace norvane::testing {

// Runs `body` with files limited to `bytes`, as on a full disk, and with the
// signal for an oversized file ignored so that the write fails instead.
template <typename Body>
void WithFileSizeLimit(rlim_t bytes, Body&& body)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    body();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
}

}  // namespace norvane::testing
