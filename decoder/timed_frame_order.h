#pragma once

#include <vector>

#include "timed_frames.h"

namespace norvane {

// Puts `frames` oldest first, keeping their order among equal times, as
// ProcessOldestFirst takes them, but in steps short enough that keepDecoding
// (asked between them with nothing done yet) can stop a long sort at once.
// An input newest first, as a network's service answers, costs one pass.
// False when keepDecoding said stop: `frames` are then of no more use.
bool SortOldestFirst(std::vector<TimedFrame>& frames, const KeepDecoding& keepDecoding);

}  // namespace norvane
