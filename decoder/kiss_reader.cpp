#include "kiss_reader.h"

#include "file_read_steps.h"

namespace norvane {

void KissStream::feed(const std::uint8_t* data, std::size_t size)
{
    splitter_.feed(data, size, [this](const std::uint8_t* kept, std::size_t keptSize, std::size_t length) {
        ProcessFrame(state_, kept, keptSize, length, targets_);
    });
}

void KissStream::finish()
{
    splitter_.finish([this](const std::uint8_t* kept, std::size_t keptSize, std::size_t length) {
        ProcessFrame(state_, kept, keptSize, length, targets_);
    });
}

ReadResult ReadKiss(TelemetryState& state, ByteSource& source, DecodeTargets targets, ReadMonitor* monitor)
{
    KissStream stream(state, targets);
    const ReadResult result =
        ReadPieces(source, monitor, [&](const std::uint8_t* data, std::size_t size) { stream.feed(data, size); });
    // After a failed or stopped read the last frame is cut off where the
    // bytes ended, not by its sender: it is left out.
    if (result)
        stream.finish();
    return result;
}

ReadResult ReadKissFile(TelemetryState& state, const std::string& path, DecodeTargets targets, FileKinds kinds,
                        ReadMonitor* monitor)
{
    return ReadFileWithWindowSteps(path, kinds, targets.window(),
                                   [&](ByteSource& source) { return ReadKiss(state, source, targets, monitor); });
}

}  // namespace norvane
