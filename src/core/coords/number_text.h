#pragma once

// A float as the shortest decimal text that reads back as it, for the map formats.

#include <cstddef>
#include <string>

namespace kld2kml {

// A float as the shortest decimal that reads back as that float, in plain
// notation (never an exponent) and with "." whatever the locale:
// 116.39129f is "116.39129", 1.2e-5f is "0.000012". Negative zero is "0",
// which reads back as a zero that compares equal. For finite values; fewer
// than kMaxNumberText characters (the longest is the least subnormal's, 48);
// returns the end. Writes scratch bytes past the text's end, never past
// kMaxNumberText from out.
inline constexpr std::size_t kMaxNumberText = 64;
char* formatNumber(float value, char* out);
std::string numberText(float value);
// The same text by way of std::to_chars alone: what formatNumber must agree
// with for every float.
char* formatNumberExact(float value, char* out);

// A length in metres as text: to the decimetre, with one decimal ("1234.5",
// "17.0"), never an exponent.
std::string metresText(double metres);

}  // namespace kld2kml
