#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "ui/program_settings.h"

namespace norvane {
namespace {

// The manual page explains every key the program writes.
TEST(ProgramSettings, TheManualPageNamesEveryKey)
{
    QTemporaryDir config;
    ProgramSettings settings(config.path());
    settings.setCountEachBeaconOnce(true);
    settings.rememberLogFile(config.filePath("pass.kss"));
    settings.setConnection({QStringLiteral("192.0.2.7"), 8100});
    settings.setStation({"DL1ABC", 49.7, 8.9, 99123, "http://127.0.0.1:1/"});
    settings.setSubmitFrames(true);
    const QStringList keys = QSettings(settings.path(), QSettings::IniFormat).allKeys();
    ASSERT_EQ(keys.size(), 10);

    QFile page(QStringLiteral(NORVANE_SOURCE_DIR "/man/norvane-decoder.1"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(page.readAll());
    for (const QString& key : keys)
        EXPECT_TRUE(text.contains(".B " + key + "\n")) << key.toStdString();
}

// A file as earlier versions of the program wrote it: every choice in it is
// read back, so that an update keeps what users saved.
TEST(ProgramSettings, ReadsTheChoicesAFileOfAnEarlierVersionHolds)
{
    QTemporaryDir config;
    QFile file(config.filePath("norvane-decoder.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[General]\nCountEachBeaconOnce=true\n\n"
               "[OpenKissfile]\nlastFolder=/data/passes\n\n"
               "[KissServer]\nhost=192.0.2.7\nport=8100\n");
    file.close();

    const ProgramSettings settings(config.path());
    EXPECT_TRUE(settings.countEachBeaconOnce());
    EXPECT_EQ(settings.lastLogFolder(), "/data/passes");
    EXPECT_EQ(settings.connection().host, "192.0.2.7");
    EXPECT_EQ(settings.connection().port, 8100);
}

// An earlier version kept a password that the user wrote into the URL: it is
// read without it and gone from the file.
TEST(ProgramSettings, APasswordInTheRememberedInfluxUrlIsDropped)
{
    QTemporaryDir config;
    QFile file(config.filePath("norvane-decoder.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[InfluxDB]\nurl=http://admin:s3cret@192.0.2.7:8086\ndatabase=norvane\nuser=admin\n");
    file.close();

    const ProgramSettings settings(config.path());
    EXPECT_EQ(settings.influx().url, "http://192.0.2.7:8086");
    EXPECT_EQ(settings.influx().user, "admin");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("s3cret")) << text.toStdString();
    EXPECT_TRUE(text.contains("192.0.2.7:8086")) << text.toStdString();
}

TEST(ProgramSettings, WritesEachChoiceIntoOneFileMadeWhenFirstNeeded)
{
    QTemporaryDir config;
    const QString folder = config.filePath("not-yet-made");
    ProgramSettings settings(folder);
    EXPECT_FALSE(settings.countEachBeaconOnce());
    EXPECT_EQ(settings.lastLogFolder(), "") << "nothing before the first log";
    EXPECT_EQ(settings.connection().host, "127.0.0.1");
    EXPECT_EQ(settings.connection().port, 8001);

    settings.setCountEachBeaconOnce(true);
    settings.rememberLogFile("/data/passes/2017-07-11.kss");
    settings.setConnection({QStringLiteral("::1"), 8002});

    const ProgramSettings again(folder);
    EXPECT_TRUE(again.countEachBeaconOnce());
    EXPECT_EQ(again.lastLogFolder(), "/data/passes");
    EXPECT_EQ(again.connection().host, "::1");
    EXPECT_EQ(again.connection().port, 8002);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"norvane-decoder.conf"}));
}

TEST(ProgramSettings, APortOutOfRangeFallsBackToTheDefault)
{
    QTemporaryDir config;
    QFile file(config.filePath("norvane-decoder.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[KissServer]\nport=70000\n");
    file.close();
    EXPECT_EQ(ProgramSettings(config.path()).connection().port, 8001);
}

// The station's settings come back as saved, south and west included; a
// value edited by hand beyond what it can be is read as unset, so that
// submission stays off instead of sending it.
TEST(ProgramSettings, TheStationRoundTripsAndValuesOutOfRangeReadAsUnset)
{
    QTemporaryDir config;
    ProgramSettings settings(config.path());
    EXPECT_EQ(settings.station().url, kSubmissionDefaultUrl) << "before anything is set";
    EXPECT_FALSE(settings.submitFrames());
    settings.setStation({"VK2XYZ-1", -33.86785, -151.20732, 12345, "http://127.0.0.1:9/api/telemetry/"});
    const SubmissionStation back = ProgramSettings(config.path()).station();
    EXPECT_EQ(back.callsign, "VK2XYZ-1");
    EXPECT_EQ(back.latitude, -33.86785);
    EXPECT_EQ(back.longitude, -151.20732);
    EXPECT_EQ(back.noradId, 12345U);
    EXPECT_EQ(back.url, "http://127.0.0.1:9/api/telemetry/");

    const struct {
        const char* line;
        std::function<bool(const SubmissionStation&)> unset;
    } cases[] = {
        {"latitude=90.5", [](const SubmissionStation& s) { return !s.latitude; }},
        {"longitude=-180.1", [](const SubmissionStation& s) { return !s.longitude; }},
        {"latitude=north", [](const SubmissionStation& s) { return !s.latitude; }},
        {"noradId=-3", [](const SubmissionStation& s) { return !s.noradId; }},
        {"noradId=0", [](const SubmissionStation& s) { return !s.noradId; }},
    };
    for (const auto& c : cases) {
        QTemporaryDir hand;
        QFile file(hand.filePath("norvane-decoder.conf"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray text("[SatnogsDb]\n");
        const QByteArray key = QByteArray(c.line).split('=').front();
        for (const QByteArray line : {"callsign=DL1ABC", "latitude=49", "longitude=8", "noradId=1"})
            text += (line.startsWith(key + '=') ? QByteArray(c.line) : line) + '\n';
        file.write(text);
        file.close();
        const SubmissionStation read = ProgramSettings(hand.path()).station();
        EXPECT_TRUE(c.unset(read)) << c.line;
        EXPECT_EQ(read.callsign, "DL1ABC") << c.line << ": the others stand";
    }
}

std::string Contents(const QString& path)
{
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A settings file that is not a small regular file would hold the start (a
// FIFO waits for a writer) or fill the memory (a sparse file of gigabytes):
// the defaults stand, nothing is saved into it, and the note says why.
TEST(ProgramSettings, AFileThatIsNotASmallRegularFileIsNeitherReadNorWritten)
{
    const std::string overLimit = "[General]\nCountEachBeaconOnce=true\n[KissServer]\nport=8100\n#" +
                                  std::string(kProgramSettingsLimit, 'x') + "\n";
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
    } cases[] = {
        // First: it alone does not hang or fill the memory where the file is read whole.
        {"a regular file over 64 KiB",
         [&](const QString& path) { std::ofstream(path.toStdString(), std::ios::binary) << overLimit; }},
        {"a FIFO", [](const QString& path) { ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0); }},
        {"a sparse file of 10 GB",
         [](const QString& path) {
             std::ofstream(path.toStdString(), std::ios::binary) << "[General]\nCountEachBeaconOnce=true\n";
             std::filesystem::resize_file(path.toStdString(), std::uintmax_t{10} << 30);
         }},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkpath(path)); }},
    };
    for (const auto& c : cases) {
        QTemporaryDir config;
        const QString path = config.filePath("norvane-decoder.conf");
        c.make(path);
        const auto typeBefore = std::filesystem::symlink_status(path.toStdString()).type();
        const bool regular = typeBefore == std::filesystem::file_type::regular;
        const auto sizeBefore = regular ? std::filesystem::file_size(path.toStdString()) : 0;
        const bool small = regular && sizeBefore <= 2 * kProgramSettingsLimit;
        const std::string before = small ? Contents(path) : std::string();

        ProgramSettings settings(config.path());
        ASSERT_FALSE(settings.countEachBeaconOnce()) << c.name << ": the file was read";
        EXPECT_EQ(settings.connection().port, 8001) << c.name;
        settings.setCountEachBeaconOnce(true);
        settings.rememberLogFile("/data/passes/2017-07-11.kss");
        settings.setConnection({QStringLiteral("::1"), 8002});

        EXPECT_EQ(settings.refusalNote(), path + " was not read: not a regular file of at most 64 KiB") << c.name;
        EXPECT_EQ(std::filesystem::symlink_status(path.toStdString()).type(), typeBefore) << c.name;
        if (regular) {
            EXPECT_EQ(std::filesystem::file_size(path.toStdString()), sizeBefore) << c.name;
        }
        if (small) {
            EXPECT_TRUE(Contents(path) == before) << c.name << ": the file was written";
        }
        EXPECT_EQ(QDir(config.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                  QStringList({"norvane-decoder.conf"}))
            << c.name << ": nothing was saved beside it";
    }
}

TEST(ProgramSettings, AFileOfExactly64KiBIsRead)
{
    QTemporaryDir config;
    const std::string head = "[General]\nCountEachBeaconOnce=true\n#";
    std::ofstream(config.filePath("norvane-decoder.conf").toStdString(), std::ios::binary)
        << head << std::string(kProgramSettingsLimit - head.size() - 1, 'x') << "\n";
    const ProgramSettings settings(config.path());
    EXPECT_TRUE(settings.countEachBeaconOnce());
    EXPECT_EQ(settings.refusalNote(), "");
}

// Without a configuration folder nothing is remembered, and nothing lands in
// the working directory either.
TEST(ProgramSettings, WithoutAConfigurationFolderNothingIsWrittenAnywhere)
{
    QTemporaryDir workDir;
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workDir.path()));
    ProgramSettings settings{QString()};
    settings.setCountEachBeaconOnce(true);
    settings.rememberLogFile("/data/passes/2017-07-11.kss");
    settings.setConnection({QStringLiteral("192.0.2.7"), 8100});
    const bool countOnce = settings.countEachBeaconOnce();
    const RememberedConnection loaded = settings.connection();
    QDir::setCurrent(before);
    EXPECT_TRUE(settings.path().isEmpty());
    EXPECT_FALSE(countOnce);
    EXPECT_EQ(loaded.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(loaded.port, 8001);
    EXPECT_TRUE(QDir(workDir.path()).entryList(QDir::Files).isEmpty());
}

}  // namespace
}  // namespace norvane
