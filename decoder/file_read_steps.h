#pragma once

#include <functional>
#include <string>

#include "byte_source.h"
#include "window_ops.h"

namespace norvane {

// Opens `path` and hands it to `read`, with the window's steps around a file:
// the busy pointer, then field 3 selected and the navigator refreshed. A file
// that cannot be opened (missing, a directory, no permission, not of an
// accepted kind) changes nothing.
ReadResult ReadFileWithWindowSteps(const std::string& path, FileKinds kinds, WindowOps& window,
                                   const std::function<ReadResult(ByteSource&)>& read);

}  // namespace norvane
