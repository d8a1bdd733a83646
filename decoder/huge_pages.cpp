/*
 * Calls madvise with MADV_HUGEPAGE where that flag is defined and ignores its result; elsewhere it
 * does nothing.
 */
#include "huge_pages.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace norvane {

void AdviseHugePages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes)
{
#if defined(MADV_HUGEPAGE)
    ::madvise(block, bytes, MADV_HUGEPAGE);
#endif
}

}  // namespace norvane
