/*
 * Refreshes a converter's cached correction when its text or separator changes.
 */
#include "coords/coordinate.h"

#include "coords/coordinate_text.h"

namespace kld2kml {

float CoordinateConverter::KnownCorrection::parse(std::string_view newText, char newSeparator)
{
    // Unknown until parsing succeeds.
    known = false;
    degrees = correctionDegrees(newText, newSeparator);
    text = newText;
    separator = newSeparator;
    known = true;
    return degrees;
}

}  // namespace kld2kml
