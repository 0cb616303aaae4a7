#pragma once

// The two correction texts, and the grammar and value of a correction text.

#include <optional>
#include <string>
#include <string_view>

#include "coords/extended.h"

namespace kld2kml {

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
// A magnitude of 2^63 or more fails with "Invalid floating point operation",
// the reason "the whole part is 2^63 or more".
float correctionDegrees(std::string_view text, char decimalSeparator);

}  // namespace kld2kml
