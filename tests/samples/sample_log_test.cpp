// The bundled sample log: written by the generator, and decoded in full.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "decoder/field_table.h"
#include "decoder/telemetry_state.h"
#include "tests/decoder/log_fixtures.h"

namespace norvane::testing {
namespace {

// The sample is read from the source tree, not from the build folder.
const std::string kSample = std::string(NORVANE_SOURCE_DIR) + "/samples/pass.kss";

TEST(SampleLogTest, IsWhatTheGeneratorWritesWithItsDefaults)
{
    std::ifstream in(kSample, std::ios::binary);
    ASSERT_TRUE(in) << kSample;
    const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The file must match, byte for byte, what SamplePass returns for these arguments; otherwise
    // the sample and the generator have drifted apart.
    EXPECT_EQ(file, samples::SamplePass(48, 1, 7)) << "regenerate it with make_sample_log samples/pass.kss";
}

TEST(SampleLogTest, DecodesToOnePassOfStampedBeacons)
{
    TelemetryState state;
    WindowOps window;
    // The field table is set up before the file is read, with the same state and window the read
    // uses.
    InitFieldTable(state, window);
    ASSERT_TRUE(ReadKissFile(state, kSample, window));
    ASSERT_EQ(state.RecordCount, 48);
    for (std::int32_t n = 1; n <= state.RecordCount; ++n) {
        const TelemetryRecord& r = state.record(n);
        EXPECT_EQ(r.LinkPath, "NV0SAT -> CQ    ") << n;
        // Each receive time must have 19 characters and start with the same date.
        ASSERT_EQ(r.RxTime.size(), 19u) << n;
        EXPECT_EQ(r.RxTime.view().compare(0, 11, "2017-07-11 "), 0) << n << ": " << r.RxTime;
        if (n > 1) {
            EXPECT_EQ(r.Values[1] - state.record(n - 1).Values[1], 10) << n << ": one beacon every ten seconds";
        }
        EXPECT_GT(r.Values[7], r.Values[6]) << n << ": forward power above reflected";
    }
}

}  // namespace
}  // namespace norvane::testing
