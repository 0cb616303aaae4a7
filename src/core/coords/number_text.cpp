#include "coords/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "coords/decimal_digits.h"

namespace kld2kml {

namespace {

// A float of 2^24 or more is a whole number, and plain notation writes every
// one of its digits; the shortest decimal is its shortest digits with zeros
// after them to the mark.
char* formatWholeNumber(float value, char* out)
{
    char scientific[32];
    const char* end =
        std::to_chars(scientific, scientific + sizeof scientific, value, std::chars_format::scientific).ptr;
    const char* digit = scientific;
    if (*digit == '-') *out++ = *digit++;
    const char* const mark = std::find(digit, end, 'e');
    int exponent = 0;
    std::from_chars(mark + 1 + (mark[1] == '+'), end, exponent);
    int written = 0;
    for (; digit != mark; ++digit) {
        if (*digit == '.') continue;
        *out++ = *digit;
        ++written;
    }
    return std::fill_n(out, exponent + 1 - written, '0');
}

}  // namespace

// The library's text: plain notation with no precision given is the shortest
// text that reads back as the value, whatever the locale.
char* formatNumberExact(float value, char* out)
{
    if (value == 0) {
        *out++ = '0';
        return out;
    }
    if (std::fabs(value) >= 16777216.0f) return formatWholeNumber(value, out);
    return std::to_chars(out, out + kMaxNumberText, value, std::chars_format::fixed).ptr;
}

namespace {

// The table path, for normal floats from 2^-30 up to 2^24 that are not the
// least of their binade: v = m × 2^e with 2^23 < m < 2^24 and -53 ≤ e ≤ 0,
// which holds every coordinate of a track on the map.
//
// Every real from (m − ½) × 2^e to (m + ½) × 2^e reads back as v (the ends
// too when m is even). With 10^k the largest power of ten not above 2^e, that
// interval scaled by 10^-k is at least 1 and less than 10 wide, so it holds a
// whole number, and at most one multiple of 10: the shortest decimal is that
// multiple if there is one, else the whole number nearest to v (ties to the
// even one), which is in the interval. Scaled, v is m × 5^t × 2^-g with
// t = −k ≤ 16 and g = −(e + t) ≥ 0, so m × 5^t is an exact product in one
// word, and the interval's ends are that product doubled, ∓ 5^t, in units of
// 2^-(g + 1). Every comparison is exact, and there is no branch on the digits.
//
// The least value of a binade has a lower neighbour half as far, so its
// interval is not symmetric; it and every float outside the range take the
// library's path, which gives the same texts, only slower. Written here
// because std::to_chars, the one well-kept shortest formatter that both
// builds have, takes about twice as long, and a track's coordinates are most
// of what a document holds.
struct Scale {
    std::uint64_t fivePower = 0;  // 5^t; 0 outside the table's range
    std::uint8_t shift = 0;       // g
    std::int8_t exponent = 0;     // k
};

constexpr int kLeastBiased = 97;   // e = −53
constexpr int kPastBiased = 151;   // e = 1: 2^24 and above

constexpr std::array<Scale, 256> kScales = [] {
    std::array<Scale, 256> scales{};
    for (int biased = kLeastBiased; biased < kPastBiased; ++biased) {
        const int e = biased - 150;
        // The least t with 10^t ≥ 2^−e.
        int t = 0;
        std::uint64_t tenPower = 1;
        while (tenPower < (std::uint64_t{1} << -e)) {
            tenPower *= 10;
            ++t;
        }
        std::uint64_t five = 1;
        for (int i = 0; i < t; ++i) five *= 5;
        scales[static_cast<std::size_t>(biased)] = {five, static_cast<std::uint8_t>(-(e + t)),
                                                    static_cast<std::int8_t>(-t)};
    }
    return scales;
}();

// The shortest digits of v = m × 2^e: digits × 10^exponent.
struct Shortest {
    std::uint32_t digits;
    int exponent;
};

Shortest shortestDigits(std::uint64_t m, const Scale& scale)
{
    const unsigned g = scale.shift, units = g + 1;
    const std::uint64_t five = scale.fivePower;
    const std::uint64_t product = m * five;    // below 2^62
    const std::uint64_t twice = product << 1;  // v, in units of 2^-(g + 1)
    // The least and greatest scaled decimal in the interval, in those units:
    // the ends belong to it when m is even.
    const std::uint64_t odd = m & 1;
    const std::uint64_t least = twice - five + odd, greatest = twice + five - odd;

    const std::uint64_t whole = product >> g;  // v scaled, rounded down
    const std::uint64_t tens = whole / 10;
    const std::uint64_t down = (tens * 10) << units, up = down + (std::uint64_t{10} << units);
    const std::uint64_t downIn = down >= least, upIn = up <= greatest;

    // Else the whole number nearest to v, at a tie the even one: the interval
    // is at least 1 wide, so it holds that one.
    const std::uint64_t fine = (twice + (std::uint64_t{1} << g) - 1 + (whole & 1)) >> units;
    // A multiple of ten in the interval is one digit shorter. Chosen by masks,
    // not branches: which way it goes is as good as random.
    const std::uint64_t coarse = downIn | upIn;
    const std::uint64_t shorter = tens + (downIn ^ 1);
    const std::uint64_t digits = fine ^ ((shorter ^ fine) & (0 - coarse));
    return {static_cast<std::uint32_t>(digits), scale.exponent + static_cast<int>(coarse)};
}

__extension__ typedef unsigned __int128 Wide;

template <class Text>
void store(char* out, Text bytes)
{
    std::memcpy(out, &bytes, sizeof bytes);
}

// Up to eight digits in one word, the first in the lowest byte: zero digits
// in front are its lowest bytes that are 0, trailing ones its top bytes.
std::uint64_t eightDigits(std::uint32_t digits)
{
    return kFourDigits[digits / 10000] | std::uint64_t{kFourDigits[digits % 10000]} << 32;
}

// A number's text in plain notation, given its `significant` digits as text
// with '0's after them (in a word, or two), and the power of ten of the last.
// Writes scratch bytes past the text's end, fewer than 30 from out. The text
// is formed in registers and stored whole: a store of its bytes read back at
// another offset would stall for longer than the rest takes.
template <class Text>
char* placeDigits(Text text, int significant, int exponent, char* out)
{
    const int whole = significant + exponent;  // digits before the mark
    if (exponent >= 0) {
        store(out, text);  // the digits and the zeros after them, up to 2^24
        return out + whole;
    }
    if (whole > 0) {
        store(out, text);
        out[whole] = '.';
        store(out + whole + 1, text >> (8 * whole));
        return out + significant + 1;
    }
    // "0.", −whole zeros (at most 9), the digits.
    std::memcpy(out, "0.00000000000000", 16);
    store(out + 2 - whole, text);
    return out + 2 - whole + significant;
}

// digits × 10^exponent in plain notation, for 0 < digits < 2 × 10^8.
char* layOut(std::uint32_t digits, int exponent, char* out)
{
    if (digits < 100'000'000) {
        // Eight digits or fewer, nearly every number: all of it in one word.
        const std::uint64_t word = eightDigits(digits);
        const int front = std::countr_zero(word) / 8, zeros = std::countl_zero(word) / 8;
        return placeDigits((word >> (8 * front)) + kAsciiZeros, 8 - front - zeros, exponent + zeros, out);
    }
    // Nine digits, the first of them 1: it goes in a byte before the other eight.
    const std::uint64_t word = eightDigits(digits - 100'000'000);
    const int zeros = std::countl_zero(word) / 8;
    const Wide text = (static_cast<Wide>(word) << 8 | 1) + (static_cast<Wide>(kAsciiZeros) << 64 | kAsciiZeros);
    return placeDigits(text, 9 - zeros, exponent + zeros, out);
}

}  // namespace

char* formatNumber(float value, char* out)
{
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t fraction = bits & 0x7FFFFF;
    const Scale& scale = kScales[(bits >> 23) & 0xFF];
    if (scale.fivePower == 0 || fraction == 0) return formatNumberExact(value, out);
    *out = '-';
    out += bits >> 31;
    const auto [digits, exponent] = shortestDigits(fraction | 0x800000, scale);
    return layOut(digits, exponent, out);
}

std::string numberText(float value)
{
    char text[kMaxNumberText];
    return {text, formatNumber(value, text)};
}

std::string metresText(double metres)
{
    // Always with its one decimal, so that a reader that types its columns
    // takes every length as a real number, a whole one too.
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, metres, std::chars_format::fixed, 1).ptr;
    const std::string_view written(text, static_cast<std::size_t>(end - text));
    return written == "-0.0" ? "0.0" : std::string(written);
}

}  // namespace kld2kml
