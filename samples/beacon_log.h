#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace norvane::samples {

// Raw contents of one COM beacon, as the satellite sends them.
struct BeaconContent {
    std::string destination = "CQ";
    std::string source = "NV0SAT";
    std::uint32_t timestamp = 0;
    std::uint16_t firmware = 0;
    std::uint8_t activeCom = 1;
    std::uint8_t digipeater = 0;
    std::uint16_t reboots = 0;
    std::array<std::uint16_t, 4> powerRaw{};  // refl, forw, CW refl, CW forw
    std::int16_t rssi = 0;
    std::int16_t rssiNoise = 0;
    std::int8_t mcuTemp = 0;
    std::int8_t paTemp = 0;
    std::array<std::uint16_t, 6> counters{};  // CW sent .. CS protocol errors
    std::uint8_t txDisable = 0;
    std::uint8_t orbitTime = 0;
    std::uint8_t timeslotStart = 0;
    std::uint8_t timeslotEnd = 0;
};

// The 58 de-escaped bytes of a beacon frame, KISS command byte first.
std::vector<std::uint8_t> BeaconFrame(const BeaconContent& beacon);

// A frame holding a receive time stamp such as "2017-07-11 12:34:56".
std::vector<std::uint8_t> StampFrame(const std::string& stamp);

// An AX.25 UI frame of another station carrying `text`.
std::vector<std::uint8_t> OtherStationFrame(const std::string& source, const std::string& text);

// FEND, the escaped frame, FEND.
void AppendKiss(std::vector<std::uint8_t>& log, const std::vector<std::uint8_t>& frame);

// A plausible log of one pass: `beacons` beacons, a stamp frame before every
// `stampEvery`-th of them and a frame of another station now and then.
// Deterministic for a given seed.
std::vector<std::uint8_t> SamplePass(int beacons, int stampEvery, unsigned seed);

// The first beacon of SamplePass `times` times, each after a stamp frame of
// its own: one beacon heard over and over.
std::vector<std::uint8_t> OneBeaconRepeated(int times);

}  // namespace norvane::samples
