#pragma once

#include <cstdio>
#include <cstdlib>

namespace norvane {

// A failed check is a finding: say which, and stop so the fuzzer keeps the input.
inline void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace norvane
