/*
 * Builds sample KISS logs. Beacon frames carry an AX.25 UI header and a little-endian payload
 * after a COM identifier byte; stamp frames carry a receive time as text; other-station frames are
 * plain UI text. Each frame is wrapped by AppendKissFrame. SamplePass lays out one pass of beacons
 * with values shaped by position along the pass plus seeded noise, so a given seed always yields
 * the same bytes.
 */
#include "beacon_log.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "decoder/kiss_recording.h"

namespace norvane::samples {
namespace {

// The call is padded with spaces or cut to six characters, and each character is shifted left one
// bit; the SSID byte goes in unchanged.
void PutAddress(std::vector<std::uint8_t>& out, const std::string& call, std::uint8_t ssid)
{
    for (std::size_t i = 0; i < 6; ++i) {
        const char c = i < call.size() ? call[i] : ' ';
        out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) << 1));
    }
    out.push_back(ssid);
}

void PutHeader(std::vector<std::uint8_t>& out, const std::string& destination, const std::string& source)
{
    out.push_back(0x00);  // KISS command: data frame on port 0
    PutAddress(out, destination, 0x60);
    // The destination comes first; the source's SSID byte has its low bit set, marking it as the
    // last address.
    PutAddress(out, source, 0x61);  // last address: extension bit set
    out.push_back(0x03);            // UI frame
    out.push_back(0xF0);            // no layer 3
}

template <typename T>
void PutLE(std::vector<std::uint8_t>& out, T value)
{
    // The value is cast to unsigned so the shifts are defined for negative numbers: int16 -118 is
    // 0xFF8A, written as bytes 8A FF.
    auto v = static_cast<std::make_unsigned_t<T>>(value);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
        out.push_back(static_cast<std::uint8_t>(v & 0xFF));
        v = static_cast<decltype(v)>(v >> 8);
    }
}

// Formats UTC as "YYYY-MM-DD HH:MM:SS", 19 characters, which fits in 32.
std::string StampOf(std::time_t t)
{
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

// For example, 14.0 dBm gives (14.0 + 68.5) / 0.025 = 3300, and 27.0 dBm gives 3820.
std::uint16_t PowerRaw(double dbm) { return static_cast<std::uint16_t>(std::lround((dbm + 68.5) / 0.025)); }

}  // namespace

std::vector<std::uint8_t> BeaconFrame(const BeaconContent& b)
{
    std::vector<std::uint8_t> f;
    f.reserve(58);
    PutHeader(f, b.destination, b.source);
    f.push_back(3);  // COM identifier
    PutLE(f, b.timestamp);
    PutLE(f, b.firmware);
    f.push_back(b.activeCom);
    f.push_back(b.digipeater);
    PutLE(f, b.reboots);
    for (auto raw : b.powerRaw)
        PutLE(f, raw);
    PutLE(f, b.rssi);
    PutLE(f, b.rssiNoise);
    PutLE(f, b.mcuTemp);
    PutLE(f, b.paTemp);
    for (auto count : b.counters)
        PutLE(f, count);
    f.push_back(b.txDisable);
    f.push_back(b.orbitTime);
    f.push_back(b.timeslotStart);
    f.push_back(b.timeslotEnd);
    return f;
}

std::vector<std::uint8_t> StampFrame(const std::string& stamp)
{
    // A stamp frame is a port-0 data byte followed by the bare text, with no AX.25 header.
    std::vector<std::uint8_t> f{0x00};
    f.insert(f.end(), stamp.begin(), stamp.end());
    return f;
}

std::vector<std::uint8_t> OtherStationFrame(const std::string& source, const std::string& text)
{
    std::vector<std::uint8_t> f;
    // An ordinary UI frame to "APRS" with the text as its information field and no COM identifier.
    PutHeader(f, "APRS", source);
    f.insert(f.end(), text.begin(), text.end());
    return f;
}

void AppendKiss(std::vector<std::uint8_t>& log, const std::vector<std::uint8_t>& frame)
{
    AppendKissFrame(log, frame.data(), frame.size());
}

std::vector<std::uint8_t> SamplePass(int beacons, int stampEvery, unsigned seed)
{
    std::mt19937 rng(seed);
    std::normal_distribution<double> noise(0.0, 1.0);
    std::vector<std::uint8_t> log;
    log.reserve(static_cast<std::size_t>(beacons) * 70 + 64);

    // Different seeds move the start by up to 86399 s, so the same seed always gives the same
    // times.
    const std::time_t passStart = 1499776200 + static_cast<std::time_t>(seed % 86400);
    BeaconContent b;
    b.firmware = 0x0102;
    b.reboots = 17;
    std::uint16_t packets = 4200;
    for (int i = 0; i < beacons; ++i) {
        // Beacons are received 10 s apart.
        const std::time_t rx = passStart + 10 * i;
        // `along` runs from 0 to 1 across the pass; a single beacon sits at 0.5, where `elevation`
        // is 1.
        const double along = beacons > 1 ? static_cast<double>(i) / (beacons - 1) : 0.5;
        const double elevation = std::sin(along * 3.14159265358979);  // 0 at the horizons, 1 overhead

        // A stamp precedes beacons 0, stampEvery, 2·stampEvery and so on; a stampEvery of zero or
        // less means no stamps.
        if (stampEvery > 0 && i % stampEvery == 0)
            AppendKiss(log, StampFrame(StampOf(rx)));
        // Another station's frame precedes beacons 3, 10, 17 and so on.
        if (i % 7 == 3)
            AppendKiss(log, OtherStationFrame("DL1ABC", "!4807.38N/01131.00E>ground station test"));

        b.timestamp = static_cast<std::uint32_t>(rx - 1);
        // The active COM is 1 for beacons 0–19, 2 for 20–39, and so on alternating.
        b.activeCom = (i / 20) % 2 ? 2 : 1;
        b.digipeater = i % 11 == 0 ? 0 : 1;
        b.powerRaw = {PowerRaw(14.0 + 0.3 * noise(rng)), PowerRaw(27.0 + 0.2 * noise(rng)),
                      PowerRaw(12.5 + 0.3 * noise(rng)), PowerRaw(24.0 + 0.2 * noise(rng))};
        // RSSI rises from about -118 at the horizons to about -88 overhead, plus noise.
        b.rssi = static_cast<std::int16_t>(std::lround(-118 + 30 * elevation + 2 * noise(rng)));
        b.rssiNoise = static_cast<std::int16_t>(std::lround(-121 + noise(rng)));
        b.mcuTemp = static_cast<std::int8_t>(std::lround(18 + 6 * along + noise(rng)));
        b.paTemp = static_cast<std::int8_t>(std::lround(-12 + 20 * along + noise(rng)));
        // The packet counter grows by 2 when i is a multiple of 3, else by 1, so the first beacon
        // carries 4202.
        packets = static_cast<std::uint16_t>(packets + 1 + (i % 3 == 0));
        b.counters = {static_cast<std::uint16_t>(310 + i / 6), packets, static_cast<std::uint16_t>(860 + i / 4),
                      static_cast<std::uint16_t>(23 + i / 40), 2, 0};
        b.txDisable = 0;
        b.orbitTime = static_cast<std::uint8_t>(i % 96);
        // Timeslots cycle through 0–3, 4–7 and so on up to 28–31.
        b.timeslotStart = static_cast<std::uint8_t>(4 * (i % 8));
        b.timeslotEnd = static_cast<std::uint8_t>(4 * (i % 8) + 3);
        AppendKiss(log, BeaconFrame(b));
    }
    return log;
}

std::vector<std::uint8_t> OneBeaconRepeated(int times)
{
    // One beacon with seed 7, preceded by its stamp and with no other-station frame, since 0 % 7
    // is not 3. Every copy is byte for byte the same, timestamp included.
    const std::vector<std::uint8_t> one = SamplePass(1, 1, 7);
    std::vector<std::uint8_t> log;
    log.reserve(one.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i)
        log.insert(log.end(), one.begin(), one.end());
    return log;
}

}  // namespace norvane::samples
