#include "coordinate.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "failure.h"

namespace kld2kml {
namespace {

// Calibration constants, subtracted from every coordinate of their axis.
constexpr Extended kLongitudeCalibration = 0.097469471291L;
constexpr Extended kLatitudeCalibration = 0.063011697876L;
constexpr float kRawPerDegree = 3600000.0f;
constexpr float kMinutesPerDegree = 60.0f;
constexpr float kCorrectionDivisor = 360.0f;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view digitsAt(std::string_view text, std::size_t& i)
{
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return text.substr(start, i - start);
}

}  // namespace

Extended parseCorrectionText(std::string_view text, char decimalSeparator)
{
    const auto invalid = [&] { return Failure(message::notAValidFloat(text)); };
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const std::string_view whole = digitsAt(text, i);
    std::string_view fraction;
    bool separator = false;
    if (i < text.size() && text[i] == decimalSeparator) {
        separator = true;
        ++i;
        fraction = digitsAt(text, i);
    }
    if (whole.empty() && fraction.empty() && !separator) throw invalid();
    bool negativeExponent = false;
    std::string_view exponent;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        exponent = digitsAt(text, i);
        if (exponent.empty()) throw invalid();
    }
    while (i < text.size() && text[i] == ' ') ++i;
    if (i != text.size()) throw invalid();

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
    Extended value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Out of the extended range: an overflow is infinite, an underflow zero.
        // The decimal exponent of the leading digit tells which.
        const auto leading = whole.find_first_not_of('0');
        long long magnitude = leading != std::string_view::npos
                                  ? static_cast<long long>(whole.size() - leading)
                                  : -static_cast<long long>(fraction.find_first_not_of('0'));
        long long shift = 0;
        for (char c : exponent) shift = std::min(shift * 10 + (c - '0'), 1'000'000'000LL);
        magnitude += negativeExponent ? -shift : shift;
        value = magnitude > 0 ? std::numeric_limits<Extended>::infinity() : 0.0L;
        return negative ? -value : value;
    }
    if (error != std::errc() || end != number.data() + number.size()) throw invalid();
    return value;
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

float coordinateDegrees(RawCoordinate raw, std::string_view axis, float correctionNS, float correctionWE)
{
    const Extended degrees = static_cast<Extended>(raw) / kRawPerDegree;
    if (axis == "E") return static_cast<float>(degrees - kLongitudeCalibration + correctionWE);
    return static_cast<float>(degrees - kLatitudeCalibration + correctionNS);
}

char* formatCoordinate(float value, char* out)
{
    if (value == 0) {
        *out++ = '0';
        return out;
    }
    // The exact value to 18 significant digits, ties to even ...
    char exact[32];
    const auto written = std::to_chars(exact, exact + sizeof exact, static_cast<double>(std::fabs(value)),
                                       std::chars_format::scientific, 17);
    char digits[18];
    digits[0] = exact[0];
    std::copy(exact + 2, exact + 19, digits + 1);
    int exponent = 0;  // value = 0.d1d2... x 10^exponent
    std::from_chars(exact + 20 + (exact[20] == '+'), written.ptr, exponent);
    exponent += 1;
    // ... then cut to 15, a 16th digit of 5 or more rounding up in magnitude.
    int count = 15;
    if (digits[15] >= '5') {
        int i = 14;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i < 0) {
            digits[0] = '1';
            count = 1;
            exponent += 1;
        } else {
            ++digits[i];
        }
    }
    while (count > 1 && digits[count - 1] == '0') --count;

    if (value < 0) *out++ = '-';
    if (exponent > 15 || exponent < -3) {
        *out++ = digits[0];
        if (count > 1) {
            *out++ = '.';
            out = std::copy(digits + 1, digits + count, out);
        }
        *out++ = 'E';
        return std::to_chars(out, out + 8, exponent - 1).ptr;
    }
    if (exponent <= 0) {
        *out++ = '0';
        *out++ = '.';
        out = std::fill_n(out, -exponent, '0');
        return std::copy(digits, digits + count, out);
    }
    for (int i = 0; i < exponent; ++i) *out++ = i < count ? digits[i] : '0';
    if (count > exponent) {
        *out++ = '.';
        out = std::copy(digits + exponent, digits + count, out);
    }
    return out;
}

std::string formatCoordinate(float value)
{
    char text[kMaxCoordinateText];
    return {text, formatCoordinate(value, text)};
}

float CoordinateConverter::KnownCorrection::of(std::string_view newText, char newSeparator)
{
    if (!known || newText != text || newSeparator != separator) {
        known = false;
        degrees = correctionDegrees(newText, newSeparator);
        text = newText;
        separator = newSeparator;
        known = true;
    }
    return degrees;
}

float CoordinateConverter::degrees(RawCoordinate raw, std::string_view axis, const Corrections& corrections,
                                   char decimalSeparator)
{
    const float ns = ns_.of(corrections.ns, decimalSeparator);
    const float we = we_.of(corrections.we, decimalSeparator);
    return coordinateDegrees(raw, axis, ns, we);
}

std::string CoordinateConverter::ConvertCoordinate(RawCoordinate raw, std::string_view axis,
                                                   const Corrections& corrections, char decimalSeparator)
{
    return formatCoordinate(degrees(raw, axis, corrections, decimalSeparator));
}

}  // namespace kld2kml
