/*
 * Holds the program's version and release-date texts as compile-time C-string constants.
 */
#pragma once

namespace norvane {

inline constexpr const char* kVersion = "0.2";
inline constexpr const char* kReleaseDate = "11 July 2017";

}  // namespace norvane
