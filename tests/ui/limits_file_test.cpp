// limits.ini: which lines set limits, which are passed over and counted, and
// in which band a value falls.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "ui/limits_file.h"
#include "tests/decoder/log_fixtures.h"
#include "ui/settings_file.h"

namespace norvane::testing {
namespace {

// Tests how limits.ini text becomes per-field limits. ParseLimitsText turns the text into a
// LimitsFile that holds one FieldLimits per beacon field, a count of bad lines and the number of
// the first bad one. ReadLimitsFile reads the same format from disk, stops at kSettingsReadLimit
// and sets cutShort when it does. LimitsFileNotes turns those counts into the status note,
// FindSettingsFile picks which folder's file is used, and CrossedLimit places a value in a band.
// kRssi and kPaTemp are the field indices that the "RSSI" and "PA Temp" lines are expected to set.
constexpr int kRssi = 10;
constexpr int kPaTemp = 13;

using Limit = std::optional<double>;

// The four limits in the order a line gives them: red low, yellow low, yellow high, red high. An
// empty optional means that position was left blank.
struct Expected {
    Limit redLow, yellowLow, yellowHigh, redHigh;
};

// Compares each limit on its own, so a failure names the one that differs, and `what` names the
// line that was parsed.
void ExpectLimits(const FieldLimits& actual, const Expected& expected, const std::string& what)
{
    EXPECT_EQ(actual.redLow, expected.redLow) << what;
    EXPECT_EQ(actual.yellowLow, expected.yellowLow) << what;
    EXPECT_EQ(actual.yellowHigh, expected.yellowHigh) << what;
    EXPECT_EQ(actual.redHigh, expected.redHigh) << what;
}

TEST(LimitsFileTest, EachLineSetsItsFieldOrIsCountedAsBad)
{
    // Each case is parsed as a whole file of one line. The field is the index it should set: -1
    // for a blank or comment line that is not counted, -2 for a line counted as bad.
    const struct {
        const char* line;
        int field;  // -1: the line sets nothing
        Expected limits;
    } cases[] = {
        {"PA Temp=-20,-10,50,60", kPaTemp, {-20, -10, 50, 60}},
        {"PA Temp = -20 , -10 , 50 , 60 ", kPaTemp, {-20, -10, 50, 60}},
        {"\tPA Temp\t=\t,,50,\t", kPaTemp, {std::nullopt, std::nullopt, 50, std::nullopt}},
        {"pa temp=,,50,60", kPaTemp, {std::nullopt, std::nullopt, 50, 60}},
        {"PA TEMP=-1.5e1,,,", kPaTemp, {-15, std::nullopt, std::nullopt, std::nullopt}},
        {"RSSI=-130,-125,,", kRssi, {-130, -125, std::nullopt, std::nullopt}},
        {"RSSI=,,,", kRssi, {}},
        {"RSSI=-110,-110,-110,-110", kRssi, {-110, -110, -110, -110}},
        {"RSSI=,,-90,-80 # noisy site", kRssi, {std::nullopt, std::nullopt, -90, -80}},
        {"# RSSI=1,2,3,4", -1, {}},
        {"   # indented comment", -1, {}},
        {"", -1, {}},
        {"   ", -1, {}},
        // Bad lines.
        {"RSSI", -2, {}},
        {"RSSI=1,2,3", -2, {}},
        {"RSSI=1,2,3,4,5", -2, {}},
        {"RSSI=1;2;3;4", -2, {}},
        {"RSSI=a,,,", -2, {}},
        {"RSSI=1.5.5,,,", -2, {}},
        {"RSSI=,,50 C,", -2, {}},
        {"RSSI=,,nan,", -2, {}},
        {"RSSI=,,inf,", -2, {}},
        {"RSSI=,,1e999,", -2, {}},
        {"RSSI=,,+5,", -2, {}},
        {"PA Temp=,,-10,5,60", -2, {}},           // a decimal comma splits into too many
        {"PA Temp=-10,-20,50,60", -2, {}},        // red low above yellow low
        {"PA Temp=,,60,50", -2, {}},              // yellow high above red high
        {"PA Temp=,20,,10", -2, {}},              // out of order across an empty one
        {"PA Temperature=1,2,3,4", -2, {}},
        {"=1,2,3,4", -2, {}},
        {"PA\x01Temp=1,2,3,4", -2, {}},
    };
    for (const auto& c : cases) {
        const LimitsFile file = ParseLimitsText(c.line);
        const std::string what = std::string("line \"") + c.line + "\"";
        EXPECT_EQ(file.badLines, c.field == -2 ? 1 : 0) << what;
        for (int i = 0; i < kBeaconFields; ++i)
            EXPECT_TRUE(i == c.field || !file.limits[static_cast<std::size_t>(i)].any()) << what << " sets field " << i;
        // "RSSI=,,," still names field 10, but all four of its limits stay empty.
        if (c.field >= 0)
            ExpectLimits(file.limits[static_cast<std::size_t>(c.field)], c.limits, what);
    }
}

TEST(LimitsFileTest, TheLastLineForAFieldDecidesAndBadLinesAreCountedWithTheFirst)
{
    const LimitsFile file = ParseLimitsText(
        "\xEF\xBB\xBF# station limits\r\n"
        "PA Temp=-20,-10,50,60\r\n"
        "PA Temp oops\r\n"
        "MCU Temp=,,40,45\n"
        "pa temp=,,55,\r\n"
        "RSSI=x,,,\n"
        "\n"
        "Timeslot End=,,,7");
    EXPECT_EQ(file.badLines, 2);
    EXPECT_EQ(file.firstBadLine, 3);
    ExpectLimits(file.limits[kPaTemp], {std::nullopt, std::nullopt, 55, std::nullopt}, "PA Temp");
    ExpectLimits(file.limits[12], {std::nullopt, std::nullopt, 40, 45}, "MCU Temp");
    ExpectLimits(file.limits[23], {std::nullopt, std::nullopt, std::nullopt, 7}, "Timeslot End");
    // The bad RSSI line leaves RSSI without any limit.
    EXPECT_FALSE(file.limits[kRssi].any());
    EXPECT_EQ(LimitsFileNotes(file), "limits.ini: 2 lines ignored, the first at line 3");
    // With one bad line the note names just that line; with none, as on the next line, the note is
    // empty.
    EXPECT_EQ(LimitsFileNotes(ParseLimitsText("a\nRSSI=,,,1\n")), "limits.ini: line 1 ignored");
    EXPECT_EQ(LimitsFileNotes(ParseLimitsText("RSSI=,,,1\n# fine\n")), "");
}

TEST(LimitsFileTest, AFileIsReadOnlyInWholeLinesUpToTheSettingsLimit)
{
    const ScratchDir dir;
    const std::string path = dir.path("limits.ini");
    // Comment lines up to just short of the limit, then a line that the
    // limit cuts through, then one beyond it.
    const std::string within = "RSSI=,,,-1\n";
    // With a read limit L, the comment block ends at L - 8 - 11, so `within` ends at L - 8. The
    // 16-byte PA Temp line then runs from L - 8 to L + 8, and the limit cuts through it.
    const std::size_t commentsEnd = kSettingsReadLimit - 8 - within.size();
    std::string text;
    // Each filler line is 101 bytes. The loop leaves at least 2 bytes for the closing comment
    // line's "#" and "\n".
    const std::string filler = "# " + std::string(98, '-') + "\n";
    while (text.size() + filler.size() + 2 <= commentsEnd)
        text += filler;
    // This pads with dashes so the comment block ends exactly at commentsEnd.
    text += "#" + std::string(commentsEnd - text.size() - 2, '-') + "\n";
    text += within;
    const std::size_t cutLine = text.size();
    text += "PA Temp=,,50,60\n";
    text += "MCU Temp=,,40,45\n";
    ASSERT_LT(cutLine, kSettingsReadLimit);
    ASSERT_GT(cutLine + 16, kSettingsReadLimit);
    // Binary mode keeps the byte counts above, with no newline translation.
    std::ofstream(path, std::ios::binary) << text;

    const LimitsFile file = ReadLimitsFile(path);
    EXPECT_TRUE(file.cutShort);
    EXPECT_TRUE(file.limits[kRssi].any()) << "the whole lines within the limit count";
    EXPECT_FALSE(file.limits[kPaTemp].any()) << "a line the limit cuts through is not applied in part";
    EXPECT_FALSE(file.limits[12].any()) << "lines past the limit are not read";
    EXPECT_EQ(file.badLines, 0);
    EXPECT_EQ(LimitsFileNotes(file), "limits.ini was read only up to its first 64 KiB");

    // A missing file gives empty limits rather than an error.
    EXPECT_FALSE(ReadLimitsFile(dir.path("missing.ini")).limits[kRssi].any());
}

TEST(LimitsFileTest, LimitsIsFoundWhereConfIniIsFound)
{
    const ScratchDir program;
    const ScratchDir config;
    const std::string programDir = program.path();
    const std::string configDir = config.path();
    // With no file in either folder the result is empty. With one only in the config folder, that
    // one is used. Once the program folder has one too, the program folder wins.
    EXPECT_EQ(FindSettingsFile(programDir, configDir, kLimitsFileName), "");
    std::ofstream(config.path("limits.ini")) << "RSSI=,,,1\n";
    EXPECT_EQ(FindSettingsFile(programDir, configDir, kLimitsFileName), config.path("limits.ini"));
    std::ofstream(program.path("limits.ini")) << "RSSI=,,,2\n";
    EXPECT_EQ(FindSettingsFile(programDir, configDir, kLimitsFileName), program.path("limits.ini"));
    EXPECT_EQ(FindSettingsFile(programDir, configDir), "") << "conf.ini is still looked for by its own name";
}

// A value exactly on a limit is within it. Otherwise the crossing names the innermost limit
// passed: -20 lies below yellow low -10 but not below red low -20, so it gives YellowLow, while
// -20.01 gives RedLow. Limits left empty are skipped.
TEST(FieldLimitsTest, AValueFallsInTheBandOfTheLimitItLiesBeyond)
{
    const FieldLimits all{-20, -10, 50, 60};
    const FieldLimits redOnly{-20, std::nullopt, std::nullopt, 60};
    const FieldLimits yellowHighOnly{std::nullopt, std::nullopt, 50, std::nullopt};
    const struct {
        const FieldLimits& limits;
        double value;
        std::optional<LimitCrossing> crossing;
    } cases[] = {
        {all, 20, std::nullopt},
        {all, -10, std::nullopt},  // on a limit is within it
        {all, 50, std::nullopt},
        {all, -10.5, LimitCrossing{LimitKind::YellowLow, -10}},
        {all, -20, LimitCrossing{LimitKind::YellowLow, -10}},
        {all, -20.01, LimitCrossing{LimitKind::RedLow, -20}},
        {all, 50.5, LimitCrossing{LimitKind::YellowHigh, 50}},
        {all, 60, LimitCrossing{LimitKind::YellowHigh, 50}},
        {all, 61, LimitCrossing{LimitKind::RedHigh, 60}},
        {redOnly, 55, std::nullopt},
        {redOnly, -25, LimitCrossing{LimitKind::RedLow, -20}},
        {yellowHighOnly, 1e9, LimitCrossing{LimitKind::YellowHigh, 50}},
        {yellowHighOnly, -1e9, std::nullopt},
        {FieldLimits{}, 1e9, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CrossedLimit(c.limits, c.value), c.crossing) << c.value;
}

}  // namespace
}  // namespace norvane::testing
