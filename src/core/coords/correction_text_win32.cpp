// The nearest extended value of a number on Windows: this C++ library's
// from_chars reads a long double as a double and widens it; the C library's
// strtold rounds to the nearest extended value.

#include "coords/correction_text_detail.h"

namespace kld2kml {

std::optional<Extended> nearestExtended(std::string_view number)
{
    return nearestByStrtold(number);
}

}  // namespace kld2kml
