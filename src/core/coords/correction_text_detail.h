#pragma once

// What the correction text's files and each system's (correction_text_*.cpp) share: a number's nearest value.

#include <optional>
#include <string_view>

#include "coords/extended.h"

namespace kld2kml {

// The nearest extended value of a number in the plain form "-12.5e-3" (an
// optional "-", digits, an optional "." and digits, an optional exponent),
// rounded to nearest wherever it lies, infinite past the largest value; nullopt
// for a text the reading refuses. Each system reads it its own way.
std::optional<Extended> nearestExtended(std::string_view number);

// The same by the C library's strtold, which reads the decimal point of its
// current locale.
Extended nearestByStrtold(std::string_view number);

}  // namespace kld2kml
