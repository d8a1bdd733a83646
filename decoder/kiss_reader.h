#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "byte_source.h"
#include "kiss_bytes.h"
#include "process_frame.h"
#include "read_monitor.h"
#include "telemetry_state.h"
#include "decode_targets.h"

namespace norvane {

// Cuts a byte stream into de-escaped KISS frames. Every FEND ends the frame
// being collected, bytes before the first FEND are dropped, empty frames are
// ignored and the bytes after the last FEND form one last frame (finish()).
// Feeding can be split anywhere, even inside an escape pair.
class KissFrameSplitter {
public:
    // Called with the kept bytes and the full de-escaped length of a frame.
    template <typename OnFrame>
    void feed(const std::uint8_t* data, std::size_t size, OnFrame&& onFrame);
    template <typename OnFrame>
    void finish(OnFrame&& onFrame);
    // Called with the de-escaped bytes of a frame beyond the kept ones, as
    // they come, for a user that must keep them all (a live recording).
    void setBeyondKept(std::function<void(const std::uint8_t*, std::size_t)> beyondKept)
    {
        beyondKept_ = std::move(beyondKept);
    }
    // The bytes kept so far of the frame being collected.
    const std::vector<std::uint8_t>& kept() const { return frame_; }
    // Drops the frame being collected; the next bytes are read as the start
    // of a stream (up to the first FEND, dropped).
    void reset()
    {
        frame_.clear();
        length_ = 0;
        seenFend_ = false;
        escapePending_ = false;
    }

private:
    void append(std::uint8_t byte)
    {
        if (frame_.size() < kMaxFrameKept)
            frame_.push_back(byte);
        else if (beyondKept_)
            beyondKept_(&byte, 1);
        ++length_;
    }
    void appendRun(const std::uint8_t* bytes, std::size_t count)
    {
        const std::size_t room = kMaxFrameKept - frame_.size();
        const std::size_t kept = count < room ? count : room;
        frame_.insert(frame_.end(), bytes, bytes + kept);
        if (kept < count && beyondKept_)
            beyondKept_(bytes + kept, count - kept);
        length_ += count;
    }
    template <typename OnFrame>
    void endFrame(OnFrame&& onFrame);

    std::vector<std::uint8_t> frame_;
    std::size_t length_ = 0;
    bool seenFend_ = false;
    bool escapePending_ = false;
    std::function<void(const std::uint8_t*, std::size_t)> beyondKept_;
};

// Decodes a KISS byte stream that arrives in pieces of any size: every frame
// goes through ProcessFrame as soon as its closing FEND is seen.
class KissStream {
public:
    KissStream(TelemetryState& state, DecodeTargets targets) : state_(state), targets_(targets) {}

    void feed(const std::uint8_t* data, std::size_t size);
    // The stream has ended: the bytes after the last FEND form one last frame.
    void finish();

private:
    TelemetryState& state_;
    DecodeTargets targets_;
    KissFrameSplitter splitter_;
};

// Reads a source to its end into the store.
ReadResult ReadKiss(TelemetryState& state, ByteSource& source, DecodeTargets targets, ReadMonitor* monitor = nullptr);

// Reads one KISS log file into the store, as ReadFileWithWindowSteps does.
ReadResult ReadKissFile(TelemetryState& state, const std::string& path, DecodeTargets targets,
                        FileKinds kinds = FileKinds::Any, ReadMonitor* monitor = nullptr);

// ---------------------------------------------------------------------------

template <typename OnFrame>
void KissFrameSplitter::feed(const std::uint8_t* data, std::size_t size, OnFrame&& onFrame)
{
    // Runs of plain bytes are found with memchr and taken in one step: a
    // frame is mostly such a run, and the reader's speed is in this loop.
    auto find = [&](std::uint8_t byte, std::size_t from, std::size_t to) {
        const void* at = std::memchr(data + from, byte, to - from);
        return at ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(at) - data) : to;
    };
    std::size_t i = 0;
    while (i < size) {
        const std::size_t fend = find(kFend, i, size);
        if (!seenFend_) {
            if (fend == size)
                return;
            seenFend_ = true;
            i = fend + 1;
            continue;
        }
        // Everything before the FEND belongs to the frame being collected.
        while (i < fend) {
            if (escapePending_) {
                const std::uint8_t b = data[i++];
                if (b == kTfend) {
                    append(kFend);
                    escapePending_ = false;
                } else if (b == kTfesc) {
                    append(kFesc);
                    escapePending_ = false;
                } else if (b == kFesc) {
                    append(kFesc);  // the second FESC may start a pair of its own
                } else {
                    append(kFesc);
                    append(b);
                    escapePending_ = false;
                }
                continue;
            }
            const std::size_t stop = find(kFesc, i, fend);
            appendRun(data + i, stop - i);
            i = stop;
            if (i < fend) {
                escapePending_ = true;
                ++i;
            }
        }
        if (fend == size)
            return;
        i = fend + 1;
        endFrame(onFrame);
    }
}

template <typename OnFrame>
void KissFrameSplitter::finish(OnFrame&& onFrame)
{
    if (seenFend_)
        endFrame(onFrame);
    seenFend_ = false;
}

template <typename OnFrame>
void KissFrameSplitter::endFrame(OnFrame&& onFrame)
{
    if (escapePending_) {
        append(kFesc);  // a FESC at the end of a frame stays
        escapePending_ = false;
    }
    if (length_ > 0)
        onFrame(frame_.data(), frame_.size(), length_);
    frame_.clear();
    length_ = 0;
}

}  // namespace norvane
