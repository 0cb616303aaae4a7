// The nearest extended value of a number on POSIX systems: this C++ library's
// from_chars reads a long double in full.

#include <charconv>
#include <system_error>

#include "coords/correction_text_detail.h"

namespace kld2kml {

std::optional<Extended> nearestExtended(std::string_view number)
{
    Extended value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Past the largest extended value (infinite) or below the smallest normal
    // one (subnormal or zero), from_chars gives no value; strtold rounds to
    // the nearest there too.
    if (error == std::errc::result_out_of_range) return nearestByStrtold(number);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
}

}  // namespace kld2kml
