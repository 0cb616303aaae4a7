#pragma once

// A raw coordinate in degrees, with the corrections applied, as the conversion works it out.

#include <cstdint>
#include <string>
#include <string_view>

#include "coords/correction_text.h"
#include "coords/extended.h"

namespace kld2kml {

// A raw coordinate of a track file counts in units of 1/3,600,000 degree.
using RawCoordinate = std::int32_t;

// The coordinate in degrees, rounded to single precision: the axis text "E"
// (byte for byte) selects the longitude rule, any other text the latitude rule.
// Calibration constants, subtracted from every coordinate of their axis.
inline constexpr Extended kLongitudeCalibration = 0.097469471291L;
inline constexpr Extended kLatitudeCalibration = 0.063011697876L;
inline constexpr float kRawPerDegree = 3600000.0f;
inline float coordinateDegrees(RawCoordinate raw, std::string_view axis, float correctionNS, float correctionWE)
{
    const Extended degrees = static_cast<Extended>(raw) / kRawPerDegree;
    if (axis == "E") return static_cast<float>(degrees - kLongitudeCalibration + correctionWE);
    return static_cast<float>(degrees - kLatitudeCalibration + correctionNS);
}

// Converts raw coordinates with the correction texts read afresh at every call.
// Both corrections are computed at every call, whichever axis is asked for, so
// a bad text in either fails at the first coordinate. A text's parse is kept
// while the text and separator stay the same.
class CoordinateConverter {
public:
    float degrees(RawCoordinate raw, std::string_view axis, const Corrections& corrections, char decimalSeparator)
    {
        const float ns = ns_.of(corrections.ns, decimalSeparator);
        const float we = we_.of(corrections.we, decimalSeparator);
        return coordinateDegrees(raw, axis, ns, we);
    }

private:
    struct KnownCorrection {
        std::string text;
        char separator = 0;
        float degrees = 0;
        bool known = false;
        float of(std::string_view newText, char newSeparator)
        {
            // Texts are short: a plain loop beats a call to memcmp.
            if (known && newSeparator == separator && newText.size() == text.size()) {
                std::size_t i = 0;
                while (i < newText.size() && newText[i] == text[i]) ++i;
                if (i == newText.size()) return degrees;
            }
            return parse(newText, newSeparator);
        }
        float parse(std::string_view newText, char newSeparator);
    };
    KnownCorrection ns_;
    KnownCorrection we_;
};

}  // namespace kld2kml
