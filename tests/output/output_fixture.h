#pragma once

// Fixtures of the output tests: a small load opened in the real window, and
// file helpers.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScrollBar>
#include <QString>

#include "samples/beacon_log.h"
#include "tests/file_size_limit.h"
#include "tests/ui/window_fixture.h"

namespace norvane::testing {

inline std::string ReadBytes(const QString& path)
{
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const QString& path, const std::string& bytes)
{
    std::ofstream(QFile::encodeName(path).toStdString(), std::ios::binary).write(bytes.data(),
                                                                                  static_cast<std::streamsize>(bytes.size()));
}

inline std::string ExpectedFile(const char* name)
{
    return ReadBytes(QStringLiteral(NORVANE_OUTPUT_TEST_DATA "/") + QString::fromLatin1(name));
}

// Three beacons of one short pass, each after its receive time stamp, with
// values that need a decimal separator and a negative sign.
inline void WriteFixtureLog(const QString& path)
{
    std::vector<std::uint8_t> log;
    for (int i = 0; i < 3; ++i) {
        samples::AppendKiss(log, samples::StampFrame("2017-07-11 12:30:" + std::to_string(10 + 10 * i)));
        samples::BeaconContent b;
        b.timestamp = 1499776206u + 10u * static_cast<unsigned>(i);
        b.firmware = 258;
        b.activeCom = 1;
        b.digipeater = static_cast<std::uint8_t>(i % 2);
        b.reboots = 17;
        b.powerRaw = {551, 1071, 500, static_cast<std::uint16_t>(963 + i)};
        b.rssi = static_cast<std::int16_t>(-120 + 3 * i);
        b.rssiNoise = -122;
        b.mcuTemp = static_cast<std::int8_t>(18 + i);
        b.paTemp = static_cast<std::int8_t>(-13 + i);
        b.counters = {310, static_cast<std::uint16_t>(4202 + i), 860, 23, 2, 0};
        b.orbitTime = static_cast<std::uint8_t>(i);
        b.timeslotStart = static_cast<std::uint8_t>(4 * i);
        b.timeslotEnd = static_cast<std::uint8_t>(4 * i + 3);
        samples::AppendKiss(log, samples::BeaconFrame(b));
    }
    WriteBytes(path, std::string(log.begin(), log.end()));
}

inline void ShowRecord(Form1& window, int record)
{
    window.findChild<QScrollBar*>(QStringLiteral("HScroll1"))->setValue(record);
}

// Compares `actual` with an expected file and, when they differ, leaves the
// actual bytes beside the test program for a look.
inline ::testing::AssertionResult SameBytes(const char* expectedName, const std::string& actual)
{
    const std::string expected = ExpectedFile(expectedName);
    if (expected == actual)
        return ::testing::AssertionSuccess();
    const QString keep = QDir::current().filePath(QString::fromLatin1(expectedName) + QStringLiteral(".actual"));
    WriteBytes(keep, actual);
    return ::testing::AssertionFailure() << expectedName << " differs (" << expected.size() << " bytes expected, "
                                         << actual.size() << " written); the bytes written are in "
                                         << keep.toStdString();
}

}  // namespace norvane::testing
