#pragma once

// Small fixtures for the decoder tests: KISS logs built in the test, a scratch
// directory for them, and a window that records what the core asks of it.

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decoder/field_table.h"
#include "decoder/kiss_reader.h"
#include "decoder/log_file_reader.h"
#include "decoder/window_ops.h"
#include "samples/beacon_log.h"

namespace norvane::testing {

using Bytes = std::vector<std::uint8_t>;

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// FEND, the escaped frame, FEND, for every frame in turn.
inline Bytes Kiss(std::initializer_list<Bytes> frames)
{
    Bytes log;
    for (const Bytes& frame : frames)
        samples::AppendKiss(log, frame);
    return log;
}

inline Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

// A beacon whose only distinguishing content is its timestamp field.
inline Bytes Beacon(std::uint32_t timestamp)
{
    samples::BeaconContent content;
    content.timestamp = timestamp;
    return samples::BeaconFrame(content);
}

// A beacon with byte `position` of FrameBytes (1-based; the command byte is
// position 0) replaced.
inline Bytes Patched(Bytes frame, const std::vector<std::pair<int, std::uint8_t>>& bytes)
{
    for (auto [position, value] : bytes)
        frame.at(static_cast<std::size_t>(position)) = value;
    return frame;
}

inline std::string Hex(const Bytes& bytes, std::size_t from = 0)
{
    std::string out;
    for (std::size_t i = from; i < bytes.size(); ++i)
        out += HexByte(bytes[i]);
    return out;
}

// A directory of its own for each test, removed afterwards.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "norvane-test-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::string write(const std::string& name, const Bytes& bytes) const
    {
        const auto file = path_ / name;
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return file.string();
    }
    std::string path(const std::string& name = "") const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// The Timestamp field of every record in the store: the number by which
// Beacon(timestamp) tells the test's beacons apart.
inline std::vector<int> BeaconIds(const TelemetryState& state)
{
    std::vector<int> ids;
    for (int n = 1; n <= state.RecordCount; ++n)
        ids.push_back(static_cast<int>(state.record(n).Values[1]));
    return ids;
}

// Records every call as a short line, in order.
class RecordingWindow : public WindowOps {
public:
    void SetBusyPointer() override { calls.push_back("busy"); }
    void SetNormalPointer() override { calls.push_back("normal"); }
    void AddFrameLogLine(int frameLength, const std::string& frameHex) override
    {
        calls.push_back("log " + FrameLogLine(frameLength, frameHex));
    }
    void SetPacketTitle(const std::string& title) override { calls.push_back("title " + title); }
    void SelectField(int field) override { calls.push_back("select " + std::to_string(field)); }
    void RefreshNavigator() override { calls.push_back("refresh"); }
    void ShowInformation(const std::string& text) override { calls.push_back("info " + text); }
    void SetFieldCaption(int field, const std::string& caption) override
    {
        calls.push_back("caption " + std::to_string(field) + " " + caption);
    }
    void SetFieldUnit(int field, const std::string& unit) override
    {
        calls.push_back("unit " + std::to_string(field) + " " + unit);
    }

    std::vector<std::string> calls;
};

// A store filled from log files of any form written to a scratch folder.
template <typename Window>
class LogFileTest : public ::testing::Test {
protected:
    void SetUp() override { InitFieldTable(state, window); }
    // Reads `text` as the file `name`; returns the note on what was skipped.
    std::string ReadNote(const std::string& name, const std::string& text)
    {
        std::string note;
        EXPECT_TRUE(ReadLogFile(state, dir.write(name, Text(text)), window, FileKinds::Any, nullptr, &note)) << name;
        return note;
    }

    ScratchDir dir;
    TelemetryState state;
    Window window;
};

}  // namespace norvane::testing
