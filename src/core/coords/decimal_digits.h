#pragma once

// The digits of small numbers by table, for the formatters of coordinate and number text.

#include <array>
#include <cstdint>

namespace kld2kml {

// The four digits of every v < 10^4, the first in the lowest byte, without the
// '0' bias: two lookups give the eight digits of a number below 10^8 in one
// word, ready to be laid out with shifts and a single store.
inline constexpr std::array<std::uint32_t, 10000> kFourDigits = [] {
    std::array<std::uint32_t, 10000> digits{};
    for (std::uint32_t v = 0; v < digits.size(); ++v)
        digits[v] = v / 1000 | (v / 100 % 10) << 8 | (v / 10 % 10) << 16 | (v % 10) << 24;
    return digits;
}();

// Eight '0' bytes: added to a word of digits, it makes them text.
inline constexpr std::uint64_t kAsciiZeros = 0x3030303030303030ull;

}  // namespace kld2kml
