#pragma once

// A raw coordinate converted and written as text, as the tests read a conversion.

#include <string>
#include <string_view>

#include "coords/coordinate.h"
#include "coords/coordinate_text.h"

namespace kld2kml::test {

// A raw coordinate converted and written as text, a new string each call: what
// the tests read a conversion by, and the string form the benchmark weighs.
inline std::string convertCoordinate(CoordinateConverter& converter, RawCoordinate raw, std::string_view axis,
                                     const Corrections& corrections, char decimalSeparator)
{
    return formatCoordinate(converter.degrees(raw, axis, corrections, decimalSeparator));
}

}  // namespace kld2kml::test
