#pragma once

#include <cstddef>
#include <string>

namespace kld2kml {

// A float as the shortest decimal that reads back as that float, in plain
// notation (never an exponent) and with "." whatever the locale:
// 116.39129f is "116.39129", 1.2e-5f is "0.000012". Negative zero is "0",
// which reads back as a zero that compares equal. For finite values; fewer
// than kMaxNumberText characters (the longest is the least subnormal's, 48);
// returns the end.
inline constexpr std::size_t kMaxNumberText = 64;
char* formatNumber(float value, char* out);
std::string numberText(float value);

// A length in metres as text: rounded to the decimetre, the shortest decimal
// of that ("1234.5", "17"), never an exponent.
std::string metresText(double metres);

}  // namespace kld2kml
