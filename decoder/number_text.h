#pragma once

#include <string>

namespace norvane {

// The one text form of a value: rounded to 15 significant digits, trailing
// zeros and a bare separator dropped, "-" for negative values, no grouping,
// never an exponent.
std::string NumberText(double value, char decimalSeparator);

// The same text appended to `out`, for writers that build long lines.
void AppendNumberText(std::string& out, double value, char decimalSeparator);

}  // namespace norvane
