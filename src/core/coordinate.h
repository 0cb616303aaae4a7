#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kld2kml {

// The arithmetic is done in x87 extended precision. A toolchain whose long
// double is anything else would give other digits, so it must not build.
static_assert(std::numeric_limits<long double>::digits == 64,
              "kld2kml needs a long double with a 64-bit significand (x86 GCC, Clang or MinGW-w64)");
using Extended = long double;

// A raw coordinate of a track file counts in units of 1/3,600,000 degree.
using RawCoordinate = std::int32_t;

// The two correction texts as the user typed them: N,S (latitude) and W,E (longitude).
struct Corrections {
    std::string ns;
    std::string we;
    bool operator==(const Corrections&) const = default;
};

inline constexpr std::string_view kDefaultCorrection = "-0.01";

// Parses a correction text: blanks, at most one sign, digits with an optional
// decimal separator (the locale's, or ".") and more digits, an optional
// exponent, blanks. A lone separator is 0. Gives the nearest extended value; anything else fails with
// "'text' is not a valid floating point value".
Extended parseCorrectionText(std::string_view text, char decimalSeparator);
// The same grammar without the failure: nullopt for a text that is no number.
std::optional<Extended> correctionTextValue(std::string_view text, char decimalSeparator);

// The correction in degrees that a text stands for: its whole-number part counts
// sixty times, its fraction once, and the sum divided by 360 is the correction.
// A magnitude of 2^63 or more fails with "Invalid floating point operation".
float correctionDegrees(std::string_view text, char decimalSeparator);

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

// Writes a coordinate as text with 15 significant digits, always with "." as
// the decimal mark. At most kMaxCoordinateText characters; returns the end.
inline constexpr std::size_t kMaxCoordinateText = 24;
char* formatCoordinate(float value, char* out);
std::string formatCoordinate(float value);
// The same text by way of the float's 18-digit decimal expansion alone, with no
// integer shortcut: what formatCoordinate must agree with for every float.
char* formatCoordinateExact(float value, char* out);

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
