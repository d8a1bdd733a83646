#pragma once

#include <cstddef>

namespace norvane {

// Asks the kernel to back a large block with huge pages. A million records
// fill a few hundred megabytes, and touching fresh memory 4 KiB at a time
// costs more than decoding the beacons. Only a hint: it may be declined.
void AdviseHugePages(void* block, std::size_t bytes);

}  // namespace norvane
