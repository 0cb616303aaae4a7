#include "coords/coordinate_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "coords/decimal_digits.h"

namespace kld2kml {
namespace {

// A coordinate's 15 significant digits: value = 0.d1d2…d15 × 10^exponent,
// the digits as one integer of exactly 15 digits.
struct Digits15 {
    std::uint64_t digits;
    int exponent;
};

constexpr std::uint64_t kTen15 = 1'000'000'000'000'000;

// The exact value to 18 significant digits with ties to even (libstdc++'s
// to_chars is exact), then cut to 15 with a 16th digit of 5 or more rounding
// up in magnitude. Works for any finite nonzero magnitude.
Digits15 digitsExact(float magnitude)
{
    char exact[32];
    const auto written =
        std::to_chars(exact, exact + sizeof exact, static_cast<double>(magnitude), std::chars_format::scientific, 17);
    std::uint64_t eighteen = static_cast<std::uint64_t>(exact[0] - '0');
    for (int i = 2; i < 19; ++i) eighteen = eighteen * 10 + static_cast<std::uint64_t>(exact[i] - '0');
    int exponent = 0;
    std::from_chars(exact + 20 + (exact[20] == '+'), written.ptr, exponent);
    Digits15 result{eighteen / 1000, exponent + 1};
    if (eighteen / 100 % 10 >= 5) ++result.digits;
    if (result.digits == kTen15) result = {kTen15 / 10, result.exponent + 1};
    return result;
}

__extension__ typedef unsigned __int128 Wide;

// The table path. A normal float is v = m × 2^e with 2^23 ≤ m < 2^24, and its
// biased exponent fixes e. With E its decimal exponent (10^(E−1) ≤ v < 10^E),
// the 15 digits are floor(v × 10^t) for t = 15 − E, and rounding to 18 digits
// (ties to even) and then to 15 (a 16th digit of 5 or more rounds up) rounds up
// exactly when the part cut off is at least 0.4995 of a unit in the 15th digit.
//
// For 0 ≤ t ≤ 27, v × 10^t = m × 5^t × 2^(e + t) is one exact 64 × 64 → 128
// product (m × 2^k) × (5^t × 2^s) with k + s = 64 + e + t, k ≤ 40 so that
// m × 2^k fits a word: its high word is floor(v × 10^t) and its low word the
// part cut off in units of 2^-64, so the rounding test is one comparison with
// a constant. A binade holds at most one power of ten, so E is one of two
// values, told apart by the least m that reaches that power. Both candidates'
// multipliers are in a table indexed by the biased exponent, built at compile
// time with exact integers. Magnitudes from 10^-13 to 10^15 take this path.
//
// Written here rather than taken from a formatting library: none gives the
// 18-digit rounding cut to 15 in one step, and the libraries' exact 17- or
// 18-digit output costs at least what std::to_chars costs (which digitsExact
// uses), several times what this path takes.
struct Scale {
    std::uint64_t multiplier = 0;  // 5^t × 2^s; 0 where this candidate is outside the table
    std::uint8_t shift = 0;        // k
    std::int8_t exponent = 0;      // E
};

constexpr int kMinTableExponent = -12;  // t ≤ 27: 5^t fits a word
constexpr int kMaxTableExponent = 15;   // t ≥ 0: 10^t is an integer

constexpr Wide wideFivePower(int n)
{
    Wide power = 1;
    for (int i = 0; i < n; ++i) power *= 5;
    return power;
}

constexpr Wide widePower(Wide base, int n)
{
    Wide power = 1;
    for (int i = 0; i < n; ++i) power *= base;
    return power;
}

// Whether m × 2^e ≥ 10^p, in exact integers (all that the table needs fits:
// |e| ≤ 70, |p| ≤ 16).
constexpr bool reaches(std::uint64_t m, int e, int p)
{
    const Wide left = (static_cast<Wide>(m) << (e > 0 ? e : 0)) * widePower(10, p < 0 ? -p : 0);
    const Wide right = widePower(10, p > 0 ? p : 0) << (e < 0 ? -e : 0);
    return left >= right;
}

constexpr Scale scaleFor(int e, int decimal)
{
    const int t = 15 - decimal;
    if (decimal < kMinTableExponent || decimal > kMaxTableExponent) return {};
    const int cut = -(e + t);  // the bits of m × 5^t below the units
    const int k = cut < 24 ? 40 : 64 - cut;
    const int s = 64 - k - cut;
    if (k < 0 || s < 0) return {};
    const Wide multiplier = wideFivePower(t) << s;
    if (multiplier >> 64 != 0) return {};
    return {static_cast<std::uint64_t>(multiplier), static_cast<std::uint8_t>(k), static_cast<std::int8_t>(decimal)};
}

// For each biased exponent b: the least m with m × 2^e ≥ 10^E of the binade's
// least value (2^24 if none), and at 2b and 2b + 1 the candidates E and E + 1.
struct Table {
    std::array<std::uint32_t, 256> thresholds{};
    std::array<Scale, 512> scales{};
};

constexpr Table kTable = [] {
    Table table;
    constexpr std::uint64_t kLeast = 1u << 23, kPast = 1u << 24;
    for (int biased = 1; biased < 255; ++biased) {
        const int e = biased - 150;
        const int binary = e + 23;
        // Outside 2^-46 … 2^51 no candidate is in the table's range.
        if (binary < -46 || binary > 51) continue;
        int decimal = kMinTableExponent - 2;
        while (reaches(kLeast, e, decimal)) ++decimal;  // the least p with 2^binary < 10^p
        // The least m that reaches 10^decimal, by bisection over [2^23, 2^24].
        std::uint64_t low = kLeast, high = kPast;
        while (low < high) {
            const std::uint64_t middle = (low + high) / 2;
            if (reaches(middle, e, decimal))
                high = middle;
            else
                low = middle + 1;
        }
        const auto at = static_cast<std::size_t>(biased);
        table.thresholds[at] = static_cast<std::uint32_t>(low);
        table.scales[2 * at] = scaleFor(e, decimal);
        if (low < kPast) table.scales[2 * at + 1] = scaleFor(e, decimal + 1);
    }
    return table;
}();

// The least part cut off, in units of 2^-64, that is at least 0.4995 of a unit.
constexpr std::uint64_t kRoundUpFrom = static_cast<std::uint64_t>(((static_cast<Wide>(999) << 64) + 1999) / 2000);

// The digits of a nonzero magnitude, given as its bits, by way of the table,
// or nothing outside it (subnormal, below 10^-13, 10^15 or more).
std::optional<Digits15> digitsFromTable(std::uint32_t bits)
{
    const std::uint32_t biased = bits >> 23;
    const std::uint64_t mantissa = (bits & 0x7FFFFFu) | 0x800000u;
    const Scale& scale = kTable.scales[2 * biased + (mantissa >= kTable.thresholds[biased])];
    if (scale.multiplier == 0) return std::nullopt;
    const Wide product = static_cast<Wide>(mantissa << scale.shift) * scale.multiplier;
    const auto whole = static_cast<std::uint64_t>(product >> 64);
    const auto rest = static_cast<std::uint64_t>(product);
    Digits15 result{whole + (rest >= kRoundUpFrom), scale.exponent};
    if (result.digits == kTen15) result = {kTen15 / 10, result.exponent + 1};
    return result;
}

// The 15 digits of a value below 10^15 as two words: d1 … d7 in the low seven
// bytes of high, d8 … d15 in low, the first digit in the lowest byte, without
// the '0' bias. Four groups of four digits from the table; the first group has
// a leading 0 to drop.
struct DigitWords {
    std::uint64_t high;
    std::uint64_t low;
};

DigitWords fifteenDigits(std::uint64_t value)
{
    const auto first = static_cast<std::uint32_t>(value / 100'000'000);
    const auto last = static_cast<std::uint32_t>(value % 100'000'000);
    const std::uint64_t group0 = kFourDigits[first / 10000], group1 = kFourDigits[first % 10000];
    const std::uint64_t group2 = kFourDigits[last / 10000], group3 = kFourDigits[last % 10000];
    return {group0 >> 8 | group1 << 24, group2 | group3 << 32};
}

// The text for the digits and exponent. Writes scratch bytes past the text's
// end, never past kMaxCoordinateText from out.
[[gnu::always_inline]] inline char* layOut(bool negative, Digits15 value, char* out)
{
    // d1 … d7 in the low seven bytes of high, d8 … d15 in low, without the '0'
    // bias; d1 is never 0.
    const auto [high, low] = fifteenDigits(value.digits);
    // Trailing zero digits are the words' top bytes that are 0.
    const int count = low ? 7 + (std::bit_width(low) + 7) / 8 : (std::bit_width(high) + 7) / 8;
    const int exponent = value.exponent;
    const std::uint64_t rest = low + kAsciiZeros;
    *out = '-';
    out += negative;
    if (exponent >= 1 && exponent <= 7) {
        // Longitudes and latitudes: d1 … dE, the mark, d(E+1) … d7 fill one
        // word exactly, d8 … d15 the next.
        const int point = 8 * exponent;
        const std::uint64_t whole = high & ((std::uint64_t{1} << point) - 1);
        const std::uint64_t fraction = ((high >> point) << 8) << point;
        const std::uint64_t first = (whole | fraction) + (kAsciiZeros - (std::uint64_t{'0' - '.'} << point));
        std::memcpy(out, &first, 8);
        std::memcpy(out + 8, &rest, 8);
        // The whole-number digits stand even where they are zeros.
        return out + (count > exponent ? count + 1 : exponent);
    }
    const std::uint64_t head = high + (kAsciiZeros >> 8);
    if (exponent <= 0 && exponent >= -3) {
        // "0.", −exponent zeros (at most 3), the digits.
        std::memcpy(out, "0.000000", 8);
        char* digits = out + 2 - exponent;
        std::memcpy(digits, &head, 8);
        std::memcpy(digits + 7, &rest, 8);
        return digits + count;
    }
    // The rare forms, a byte at a time from the 15 digits.
    char digits[16];
    std::memcpy(digits, &head, 8);
    std::memcpy(digits + 7, &rest, 8);
    if (exponent > 15 || exponent < -3) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + count, out);
        }
        *out++ = 'E';
        return std::to_chars(out, out + 8, exponent - 1).ptr;
    }
    // 8 ≤ exponent ≤ 15: the whole-number digits, then the fraction if any.
    out = std::copy(digits, digits + exponent, out);
    if (count > exponent) {
        *out++ = '.';
        out = std::copy(digits + exponent, digits + count, out);
    }
    return out;
}

}  // namespace

char* formatCoordinate(float value, char* out)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t magnitude = bits & 0x7FFFFFFFu;
    if (magnitude == 0) {
        *out++ = '0';
        return out;
    }
    const bool negative = bits >> 31;
    const auto fast = digitsFromTable(magnitude);
    return layOut(negative, fast ? *fast : digitsExact(std::fabs(value)), out);
}

char* formatCoordinateExact(float value, char* out)
{
    if (value == 0) {
        *out++ = '0';
        return out;
    }
    return layOut(value < 0, digitsExact(std::fabs(value)), out);
}

std::string formatCoordinate(float value)
{
    char text[kMaxCoordinateText];
    return {text, formatCoordinate(value, text)};
}

}  // namespace kld2kml
