#pragma once

// What the live tests share: a scratch directory, the decoder as a child
// process, and the records that the file path gives for the same frames.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "tests/decoder/log_fixtures.h"
#include "child_process.h"
#include "decoder/field_table.h"
#include "output/json_lines.h"

namespace norvane::testing {

inline std::vector<nlohmann::json> JsonLines(const std::string& text)
{
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(nlohmann::json::parse(line));
    return lines;
}

// The JSON lines that reading `log` as a file gives.
inline std::vector<nlohmann::json> FileRecords(const ScratchDir& dir, const Bytes& log)
{
    TelemetryState state;
    WindowOps window;
    InitFieldTable(state, window);
    EXPECT_TRUE(ReadKissFile(state, dir.write("reference.kss", log), window));
    std::string text;
    for (std::int32_t n = 1; n <= state.RecordCount; ++n)
        text += RecordJsonLine(state, n);
    return JsonLines(text);
}

// What the stream and the file must agree on: everything but the receive
// time, which only a live feed gives.
inline nlohmann::json Decoded(nlohmann::json line)
{
    line.erase("rx_time");
    return line;
}

inline bool LooksLikeStamp(const nlohmann::json& line)
{
    const std::string text = line.value("rx_time", "");
    return text.size() == 19 && IsTimeStampText(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

inline std::unique_ptr<ChildProcess> StartDecoder(const ScratchDir& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), NORVANE_DECODE_PATH);
    return std::make_unique<ChildProcess>(args, dir.path("stderr.txt"));
}

}  // namespace norvane::testing
