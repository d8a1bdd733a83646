#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <optional>
#include <string>

#include <QTemporaryDir>

#include "ui/settings_file.h"

namespace norvane {
namespace {

struct SettingsCase {
    const char* name;
    std::string text;
    std::optional<std::string> imagePath;
    std::optional<bool> showButton;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class SettingsLines : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsLines, ApplyAsTheLineRulesSay)
{
    const SettingsCase& c = GetParam();
    const StartupSettings s = ParseSettingsText(c.text);
    EXPECT_EQ(s.imagePath, c.imagePath) << "image path of: " << c.text;
    EXPECT_EQ(s.showSnapshotButton, c.showButton) << "snapshot button of: " << c.text;
}

const SettingsCase kSettingsCases[] = {
    {"EmptyFile", "", std::nullopt, std::nullopt},
    {"OnlyBlankLines", "\r\n\r\n\n", std::nullopt, std::nullopt},
    {"ScreenshotYesInAnyCase", "screenshot = yes\r\n", std::nullopt, true},
    {"ScreenshotNo", "SCREENSHOT=NO\r\n", std::nullopt, false},
    {"ScreenshotEmptyValue", "SCREENSHOT=\r\n", std::nullopt, false},
    {"ScreenshotY", "SCREENSHOT = Y\r\n", std::nullopt, false},
    {"ScreenshotYesThenNo", "SCREENSHOT=YES\r\nSCREENSHOT=NO\r\n", std::nullopt, false},
    {"ImagePathKeepsItsLetterCase", "image_path = /home/Ann/Shots/\r\n", "/home/Ann/Shots/", std::nullopt},
    {"WindowsStylePathKeepsCase", "image_path = d:\\Shots\\\r\n", "d:\\Shots\\", std::nullopt},
    {"FurtherEqualsBelongToTheValue", "IMAGE_PATH = C:\\A=B\\\r\n", "C:\\A=B\\", std::nullopt},
    {"NoEqualsSign", "IMAGE_PATH /x/\r\n", std::nullopt, std::nullopt},
    {"CommentWithEquals", "#IMAGE_PATH=/x/\r\n", std::nullopt, std::nullopt},
    {"BlankBeforeHashIsNoComment", " #IMAGE_PATH=/x/\r\n", std::nullopt, std::nullopt},
    {"LaterLineDecides", "IMAGE_PATH=/a/\r\nIMAGE_PATH=/b/\r\n", "/b/", std::nullopt},
    {"TabsAroundKeyMatchNoKey", "\tIMAGE_PATH\t=/x/\r\n", std::nullopt, std::nullopt},
    {"TabInValueStays", "IMAGE_PATH=/x/\t\r\n", "/x/\t", std::nullopt},
    {"UnknownKeyIgnored", "COLOUR=red\r\nSCREENSHOT=yes\r\n", std::nullopt, true},
    {"LineFeedAloneEndsALine", "IMAGE_PATH=/a/\nSCREENSHOT=yes\n", "/a/", true},
    {"CarriageReturnIsNotPartOfTheValue", "IMAGE_PATH=/a/\r\nSCREENSHOT=no", "/a/", false},
    {"LastLineWithoutEnd", "SCREENSHOT=Yes", std::nullopt, true},
    {"EmptyImagePath", "IMAGE_PATH=\r\n", "", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(ConfIni, SettingsLines, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

void WriteFile(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

TEST(SettingsFileLookup, BesideTheProgramFirstThenTheConfigurationFolder)
{
    QTemporaryDir program, config;
    ASSERT_TRUE(program.isValid() && config.isValid());
    const std::string programDir = program.path().toStdString();
    const std::string configDir = config.path().toStdString();

    EXPECT_EQ(FindSettingsFile(programDir, configDir), "") << "no conf.ini anywhere";

    WriteFile(config.filePath("conf.ini"), "SCREENSHOT=NO\r\n");
    EXPECT_EQ(FindSettingsFile(programDir, configDir), configDir + "/conf.ini");

    WriteFile(program.filePath("conf.ini"), "SCREENSHOT=YES\r\n");
    EXPECT_EQ(FindSettingsFile(programDir, configDir), programDir + "/conf.ini");
}

TEST(SettingsFileLookup, DefaultImagePathIsTheProgramsDirectoryWhenWritable)
{
    EXPECT_EQ(DefaultImagePath("/opt/norvane/bin", true, "/home/ann/Pictures"), "/opt/norvane/bin/");
    EXPECT_EQ(DefaultImagePath("/opt/norvane/bin", false, "/home/ann/Pictures"), "/home/ann/Pictures/");
    EXPECT_EQ(DefaultImagePath("/", true, "/home/ann/Pictures"), "/") << "one separator, never two";
}

}  // namespace
}  // namespace norvane
