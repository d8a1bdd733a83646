#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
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
    bool imagePathRefused = false;
};

void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

class SettingsLines : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(SettingsLines, ApplyAsTheLineRulesSay)
{
    const SettingsCase& c = GetParam();
    const StartupSettings s = ParseSettingsText(c.text);
    EXPECT_EQ(s.imagePath, c.imagePath) << "image path of: " << c.text;
    EXPECT_EQ(s.showSnapshotButton, c.showButton) << "snapshot button of: " << c.text;
    EXPECT_EQ(s.imagePathRefused, c.imagePathRefused) << "refusal of: " << c.text;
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
    {"TabInValueIsAControlCharacter", "IMAGE_PATH=/x/\t\r\n", std::nullopt, std::nullopt, true},
    {"UnknownKeyIgnored", "COLOUR=red\r\nSCREENSHOT=yes\r\n", std::nullopt, true},
    {"LineFeedAloneEndsALine", "IMAGE_PATH=/a/\nSCREENSHOT=yes\n", "/a/", true},
    {"CarriageReturnIsNotPartOfTheValue", "IMAGE_PATH=/a/\r\nSCREENSHOT=no", "/a/", false},
    {"LastLineWithoutEnd", "SCREENSHOT=Yes", std::nullopt, true},
    {"EmptyImagePathIsUnset", "IMAGE_PATH=\r\n", std::nullopt, std::nullopt},
    {"EmptyImagePathUndoesAnEarlierOne", "IMAGE_PATH=/a/\r\nIMAGE_PATH = \r\n", std::nullopt, std::nullopt},
    {"NulInImagePathIsRefused", std::string("IMAGE_PATH=/home/ann/\0/../x\r\n", 29), std::nullopt, std::nullopt, true},
    {"EscapeInImagePathIsRefused", "IMAGE_PATH=/shots/\x1B[2J\r\nSCREENSHOT=yes\r\n", std::nullopt, true, true},
    {"DeleteInImagePathIsRefused", "IMAGE_PATH=/sh\x7Fots/\r\n", std::nullopt, std::nullopt, true},
    {"ARefusedLineUndoesAnEarlierOne", "IMAGE_PATH=/a/\r\nIMAGE_PATH=/b\x01/\r\n", std::nullopt, std::nullopt, true},
    {"AGoodLineAfterARefusedOneDecides", "IMAGE_PATH=/b\x01/\r\nIMAGE_PATH=/a/\r\n", "/a/", std::nullopt},
    {"Utf8ImagePathIsKept", "IMAGE_PATH=/home/ann/Bilder \xC3\xBC/\r\n", "/home/ann/Bilder \xC3\xBC/", std::nullopt},
    {"ByteOrderMarkIsSkipped", "\xEF\xBB\xBFSCREENSHOT=NO\r\nIMAGE_PATH=/a/\r\n", "/a/", false},
    {"ByteOrderMarkOnlyAtTheStart", "SCREENSHOT=NO\r\n\xEF\xBB\xBFIMAGE_PATH=/a/\r\n", std::nullopt, false},
};

INSTANTIATE_TEST_SUITE_P(ConfIni, SettingsLines, ::testing::ValuesIn(kSettingsCases),
                         [](const auto& info) { return std::string(info.param.name); });

void WriteFile(const QString& path, const std::string& text)
{
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

TEST(SettingsFileRead, StopsAfterTheFirst64KiBInWholeLines)
{
    QTemporaryDir dir;
    const std::string path = dir.filePath("conf.ini").toStdString();
    const struct {
        const char* name;
        std::uint64_t size;           // the file is sparse: zero bytes after the text
        std::string lateLine;         // written at lateOffset
        std::uint64_t lateOffset;
        bool cutShort;
        std::optional<std::string> imagePath;
    } cases[] = {
        {"small file", 0, "", 0, false, "/early/"},
        {"exactly 64 KiB", 0, "\nIMAGE_PATH=/late/\r\n", kSettingsReadLimit - 20, false, "/late/"},
        {"a line cut by the limit", 0, "\nIMAGE_PATH=/late/\r\n", kSettingsReadLimit - 8, true, "/early/"},
        {"a line past the limit", 0, "\nIMAGE_PATH=/late/\r\n", kSettingsReadLimit + 100, true, "/early/"},
        {"40 GB, sparse", 40'000'000'000ull, "\nIMAGE_PATH=/late/\r\n", 20'000'000'000ull, true, "/early/"},
    };
    for (const auto& c : cases) {
        {
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out << "IMAGE_PATH=/early/\r\nSCREENSHOT=NO\r\n";
            if (!c.lateLine.empty()) {
                out.seekp(static_cast<std::streamoff>(c.lateOffset));
                out << c.lateLine;
            }
        }
        if (c.size > 0)
            std::filesystem::resize_file(path, c.size);
        const SettingsFile file = ReadSettingsFile(path);
        EXPECT_EQ(file.cutShort, c.cutShort) << c.name;
        EXPECT_EQ(file.settings.imagePath, c.imagePath) << c.name;
        EXPECT_EQ(file.settings.showSnapshotButton, false) << c.name;
        EXPECT_EQ(SettingsFileNotes(file).empty(), !c.cutShort) << c.name;
    }
}

TEST(SettingsFileRead, NotesSayWhatWasIgnored)
{
    SettingsFile file;
    EXPECT_EQ(SettingsFileNotes(file), "");
    file.settings.imagePathRefused = true;
    EXPECT_EQ(SettingsFileNotes(file), "conf.ini's IMAGE_PATH holds a control character and was ignored");
    file.cutShort = true;
    EXPECT_EQ(SettingsFileNotes(file), "conf.ini's IMAGE_PATH holds a control character and was ignored; "
                                       "conf.ini was read only up to its first 64 KiB");
    EXPECT_EQ(ReadSettingsFile("/nonexistent/conf.ini").settings.imagePath, std::nullopt);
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

TEST(SettingsFileLookup, DefaultImagePathIsTheProgramsDirectoryWhenWritableAndNoSystemFolder)
{
    const struct {
        const char* programDir;
        bool writable;
        const char* expected;
    } cases[] = {
        {"/home/ann/norvane", true, "/home/ann/norvane/"},
        {"/home/ann/norvane", false, "/home/ann/Pictures/"},
        // Written by root, still a system folder.
        {"/usr/bin", true, "/home/ann/Pictures/"},
        {"/usr/local/bin", true, "/home/ann/Pictures/"},
        {"/opt/norvane/bin", true, "/home/ann/Pictures/"},
        {"/bin", true, "/home/ann/Pictures/"},
        {"/sbin/", true, "/home/ann/Pictures/"},
        {"/lib/norvane", true, "/home/ann/Pictures/"},
        {"/etc", true, "/home/ann/Pictures/"},
        // Only whole folder names count.
        {"/optical/bin", true, "/optical/bin/"},
        {"/usrdata", true, "/usrdata/"},
        {"/home/ann/usr/bin", true, "/home/ann/usr/bin/"},
        {"/", true, "/"},  // one separator, never two
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultImagePath(c.programDir, c.writable, "/home/ann/Pictures"), c.expected) << c.programDir;
    EXPECT_EQ(DefaultImagePath("/usr/bin", true, ""), "/usr/bin/") << "without a pictures folder nothing better is known";
}

}  // namespace
}  // namespace norvane
