#pragma once

// A coordinate as KML writes it: 15 significant digits, "." as the mark.

#include <cstddef>
#include <string>

namespace kld2kml {

// Writes a coordinate as text with 15 significant digits, always with "." as
// the decimal mark. At most kMaxCoordinateText characters; returns the end.
inline constexpr std::size_t kMaxCoordinateText = 24;
char* formatCoordinate(float value, char* out);
std::string formatCoordinate(float value);
// The same text by way of the float's 18-digit decimal expansion alone, with no
// integer shortcut: what formatCoordinate must agree with for every float.
char* formatCoordinateExact(float value, char* out);

}  // namespace kld2kml
