/*
 * Fills the converter's per-axis correction cache from a changed text, and turns a coordinate's
 * corrected degrees into text.
 */
#include "coordinate.h"

#include "coordinate_text.h"

namespace kld2kml {

float CoordinateConverter::KnownCorrection::parse(std::string_view newText, char newSeparator)
{
    // Cleared first, so a text that fails to parse leaves nothing cached.
    known = false;
    degrees = correctionDegrees(newText, newSeparator);
    text = newText;
    separator = newSeparator;
    known = true;
    return degrees;
}

std::string CoordinateConverter::ConvertCoordinate(RawCoordinate raw, std::string_view axis,
                                                   const Corrections& corrections, char decimalSeparator)
{
    return formatCoordinate(degrees(raw, axis, corrections, decimalSeparator));
}

}  // namespace kld2kml
