/*
 * Sorts a choice of file paths with ASCII letter case folded, and breaks ties by plain byte order.
 */
#include "file_order.h"

#include <algorithm>

namespace norvane {
namespace {

// Only A to Z are folded; bytes above 127 compare by their unsigned value, unchanged.
unsigned char Fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c; }

bool CaseInsensitiveLess(const std::string& a, const std::string& b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return Fold(static_cast<unsigned char>(x)) < Fold(static_cast<unsigned char>(y));
    });
}

}  // namespace

void SortChoice(std::vector<std::string>& paths)
{
    // Equal when folded falls back to byte order, so "Log.kiss" precedes "log.kiss" because 'L' <
    // 'l'; identical paths keep their input order.
    std::stable_sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        if (CaseInsensitiveLess(a, b))
            return true;
        if (CaseInsensitiveLess(b, a))
            return false;
        return a < b;
    });
}

}  // namespace norvane
