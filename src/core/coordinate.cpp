#include "coordinate.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "failure.h"

namespace kld2kml {
namespace {

constexpr float kMinutesPerDegree = 60.0f;
constexpr float kCorrectionDivisor = 360.0f;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view digitsAt(std::string_view text, std::size_t& i)
{
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return text.substr(start, i - start);
}

// The nearest extended value of a number in the plain form "-12.5e-3", by
// strtold, which reads the decimal point of the C library's current locale.
Extended nearestByStrtold(const std::string& number)
{
    const std::string_view point = std::localeconv()->decimal_point;
    std::string local;
    local.reserve(number.size() + point.size());
    for (char c : number) c == '.' ? local.append(point) : local.append(1, c);
    return std::strtold(local.c_str(), nullptr);
}

}  // namespace

std::optional<Extended> correctionTextValue(std::string_view text, char decimalSeparator)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::string_view whole = digitsAt(text, i);
    std::string_view fraction;
    bool separator = false;
    // "." always serves as the decimal mark too, so the default text and
    // texts saved under another locale read alike everywhere.
    if (i < text.size() && (text[i] == decimalSeparator || text[i] == '.')) {
        separator = true;
        ++i;
        fraction = digitsAt(text, i);
    }
    if (whole.empty() && fraction.empty() && !separator) return std::nullopt;
    bool negativeExponent = false;
    std::string_view exponent;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        exponent = digitsAt(text, i);
        if (exponent.empty()) return std::nullopt;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) return std::nullopt;

    const bool allZero = std::all_of(whole.begin(), whole.end(), [](char c) { return c == '0'; }) &&
                         std::all_of(fraction.begin(), fraction.end(), [](char c) { return c == '0'; });
    if (allZero) return negative ? -0.0L : 0.0L;

    std::string number;
    number.reserve(text.size() + 4);
    if (negative) number += '-';
    number += whole.empty() ? std::string_view("0") : whole;
    if (!fraction.empty()) (number += '.') += fraction;
    if (!exponent.empty()) {
        number += 'e';
        if (negativeExponent) number += '-';
        number += exponent;
    }
#ifdef _WIN32
    // This C++ library's from_chars reads a long double as a double and widens
    // it; the C library's strtold rounds to the nearest extended value.
    return nearestByStrtold(number);
#else
    Extended value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Past the largest extended value (infinite) or below the smallest normal
    // one (subnormal or zero), from_chars gives no value; strtold rounds to
    // the nearest there too.
    if (error == std::errc::result_out_of_range) return nearestByStrtold(number);
    if (error != std::errc() || end != number.data() + number.size()) return std::nullopt;
    return value;
#endif
}

Extended parseCorrectionText(std::string_view text, char decimalSeparator)
{
    const auto value = correctionTextValue(text, decimalSeparator);
    if (!value) throw Failure(message::notAValidFloat(text));
    return *value;
}

float correctionDegrees(std::string_view text, char decimalSeparator)
{
    const Extended x = parseCorrectionText(text, decimalSeparator);
    // Taking the whole-number part goes through a 64-bit integer.
    constexpr Extended kIntegerLimit = 9223372036854775808.0L;  // 2^63
    if (!(std::fabs(x) < kIntegerLimit)) throw Failure(message::invalidFloatingPointOperation());
    const float whole = static_cast<float>(std::trunc(x));
    const float minutes = static_cast<float>((x - whole) + static_cast<Extended>(whole) * kMinutesPerDegree);
    return static_cast<float>(static_cast<Extended>(minutes) / kCorrectionDivisor);
}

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

constexpr int kMaxFivePower = 44;  // m × 5^44 < 2^24 × 2^102.2 stays below 2^128

constexpr std::array<Wide, kMaxFivePower + 1> kFivePowers = [] {
    std::array<Wide, kMaxFivePower + 1> powers{};
    powers[0] = 1;
    for (std::size_t i = 1; i < powers.size(); ++i) powers[i] = powers[i - 1] * 5;
    return powers;
}();

// 10^k for the decimal exponents of the fast path, as doubles (near enough
// to choose between two exponents; the digits' count has the last word).
constexpr int kMinPowerOfTen = -30;
constexpr int kMaxPowerOfTen = 15;
constexpr std::array<double, kMaxPowerOfTen - kMinPowerOfTen + 1> kPowersOfTen = [] {
    std::array<double, kMaxPowerOfTen - kMinPowerOfTen + 1> powers{};
    for (int k = kMinPowerOfTen; k <= kMaxPowerOfTen; ++k) {
        long double power = 1;
        for (int i = 0; i < (k < 0 ? -k : k); ++i) power *= 10;
        powers[static_cast<std::size_t>(k - kMinPowerOfTen)] = static_cast<double>(k < 0 ? 1 / power : power);
    }
    return powers;
}();

// floor(v × 10^t) of v = m × 2^e, and whether the part cut off is at least
// 0.4995; nothing when the integers would not fit in 128 bits.
struct Scaled {
    std::uint64_t whole;
    bool roundsUp;
};

// The least part cut off, of a unit of 2^cut, that is at least 0.4995 of it:
// ceil(999 × 2^cut / 2000).
constexpr std::array<std::uint64_t, 64> kRoundingThresholds = [] {
    std::array<std::uint64_t, 64> thresholds{};
    for (std::size_t cut = 1; cut < thresholds.size(); ++cut) {
        const Wide scaledUnit = static_cast<Wide>(999) << cut;
        thresholds[cut] = static_cast<std::uint64_t>((scaledUnit + 1999) / 2000);
    }
    return thresholds;
}();

std::optional<Scaled> scaled(std::uint64_t mantissa, int exponent, int t)
{
    if (t < 0 || t > kMaxFivePower) return std::nullopt;
    const int shift = exponent + t;
    // The common case: m × 5^t fits in 64 bits (t ≤ 17) and bits are cut off.
    if (t <= 17 && shift < 0 && shift > -64) {
        const std::uint64_t product = mantissa * static_cast<std::uint64_t>(kFivePowers[static_cast<std::size_t>(t)]);
        const int cut = -shift;
        const std::uint64_t rest = product & ((std::uint64_t{1} << cut) - 1);
        return Scaled{product >> cut, rest >= kRoundingThresholds[static_cast<std::size_t>(cut)]};
    }
    // v × 10^t = m × 5^t × 2^(e + t)
    const Wide product = static_cast<Wide>(mantissa) * kFivePowers[static_cast<std::size_t>(t)];
    if (shift >= 0) {
        if (shift > 60 || product >> (64 - shift) != 0) return std::nullopt;
        return Scaled{static_cast<std::uint64_t>(product << shift), false};
    }
    const int cut = -shift;
    if (cut > 116) return std::nullopt;
    const Wide unit = static_cast<Wide>(1) << cut;
    const Wide rest = product & (unit - 1);
    return Scaled{static_cast<std::uint64_t>(product >> cut), rest * 2000 >= unit * 999};
}

// The same digits from the float's exact value m × 2^e with integers alone.
// With E its decimal exponent, the 15 digits are floor(v × 10^(15 − E)), and
// rounding to 18 digits (ties to even) and then to 15 (a 16th digit of 5 or
// more rounds up) rounds up exactly when the part cut off is at least 0.4995
// of a unit in the 15th digit. Gives nothing where the integers would not fit
// (magnitudes of 10^15 or more, or below about 10^-29).
std::optional<Digits15> digitsFast(float magnitude)
{
    const auto bits = std::bit_cast<std::uint32_t>(magnitude);
    const int biased = static_cast<int>(bits >> 23);
    std::uint64_t mantissa = bits & 0x7FFFFFu;
    int exponent = -149;
    if (biased != 0) {
        mantissa |= 0x800000u;
        exponent = biased - 150;
    }
    // 2^binary ≤ v < 2^(binary + 1), so E is floor(binary × log10 2) + 1 or
    // one more; a table of powers of ten tells which, and the digits' count
    // confirms it.
    const int binary = exponent + 63 - std::countl_zero(mantissa);
    int decimal = ((binary * 78913) >> 18) + 1;
    if (decimal >= kMinPowerOfTen && decimal <= kMaxPowerOfTen &&
        static_cast<double>(magnitude) >= kPowersOfTen[static_cast<std::size_t>(decimal - kMinPowerOfTen)])
        ++decimal;
    auto digits = scaled(mantissa, exponent, 15 - decimal);
    if (digits && digits->whole >= kTen15) digits = scaled(mantissa, exponent, 15 - ++decimal);
    else if (digits && digits->whole < kTen15 / 10) digits = scaled(mantissa, exponent, 15 - --decimal);
    if (!digits) return std::nullopt;
    Digits15 result{digits->whole + (digits->roundsUp ? 1 : 0), decimal};
    if (result.digits == kTen15) result = {kTen15 / 10, decimal + 1};
    return result;
}

// Eight decimal digits of v < 10^8 as ASCII in one word, the first digit in
// its lowest byte, without the '0' bias: each step splits every lane of the
// word into its quotient and remainder by 10^4, 10^2, 10 with multiplications.
std::uint64_t eightDigits(std::uint32_t v)
{
    const std::uint64_t x = v;
    const std::uint64_t fours = (x << 32) - ((x * 0x68DB8BBu) >> 40) * ((10000ull << 32) - 1);
    const std::uint64_t twos = (fours << 16) - (((fours * 0x147Bu) >> 19) & 0x7F0000007Full) * ((100ull << 16) - 1);
    return (twos << 8) - (((twos * 0x67u) >> 10) & 0xF000F000F000Full) * ((10ull << 8) - 1);
}

constexpr std::uint64_t kAsciiZeros = 0x3030303030303030ull;

// The text for the digits and exponent. Writes scratch bytes past the text's
// end, never past kMaxCoordinateText from out.
char* layOut(bool negative, Digits15 value, char* out)
{
    // d1 … d7 and d8 … d15; d1 is never 0.
    const std::uint64_t high = eightDigits(static_cast<std::uint32_t>(value.digits / 100'000'000)) >> 8;
    const std::uint64_t low = eightDigits(static_cast<std::uint32_t>(value.digits % 100'000'000));
    // Trailing zero digits are the word's top bytes that are 0.
    const int count = low ? 15 - std::countl_zero(low) / 8 : 7 - (std::countl_zero(high) - 8) / 8;
    // All 15 digits in one 16-byte number, character i in byte i.
    const Wide text = ((static_cast<Wide>(low) << 56) | high) +
                      ((static_cast<Wide>(kAsciiZeros) << 56) | (kAsciiZeros >> 8));
    const int exponent = value.exponent;
    if (negative) *out++ = '-';
    if (exponent > 15 || exponent < -3) {
        char digits[16];
        std::memcpy(digits, &text, sizeof digits);
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + count, out);
        }
        *out++ = 'E';
        return std::to_chars(out, out + 8, exponent - 1).ptr;
    }
    if (exponent <= 0) {
        // "0.", −exponent zeros (at most 3), the digits.
        std::memcpy(out, "0.000", 5);
        std::memcpy(out + 2 - exponent, &text, 16);
        return out + 2 - exponent + count;
    }
    // The whole-number digits (zeros pad them, as the digits end in zeros),
    // then the fraction if any.
    if (count <= exponent) {
        std::memcpy(out, &text, 16);
        return out + exponent;
    }
    const int point = 8 * exponent;  // exponent ≤ 14 here
    const Wide whole = text & ((static_cast<Wide>(1) << point) - 1);
    const Wide withPoint = whole | (static_cast<Wide>('.') << point) | ((text >> point) << (point + 8));
    std::memcpy(out, &withPoint, 16);
    return out + count + 1;
}

}  // namespace

char* formatCoordinate(float value, char* out)
{
    if (value == 0) {
        *out++ = '0';
        return out;
    }
    const float magnitude = std::fabs(value);
    const auto fast = digitsFast(magnitude);
    return layOut(value < 0, fast ? *fast : digitsExact(magnitude), out);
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

float CoordinateConverter::KnownCorrection::parse(std::string_view newText, char newSeparator)
{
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
