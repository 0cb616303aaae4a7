/*
 * correctionTextValue checks a correction text against its grammar by hand, rebuilds the number in
 * the plain form "-12.5e-3" with "." as the mark, and hands that to nearestExtended, which each
 * system implements, some of them by way of nearestByStrtold. parseCorrectionText turns a refusal
 * into a Failure, and correctionDegrees turns the parsed value into degrees.
 */
#include "coords/correction_text.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "coords/correction_text_detail.h"
#include "failure.h"

namespace kld2kml {
namespace {

constexpr float kMinutesPerDegree = 60.0f;
constexpr float kCorrectionDivisor = 360.0f;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view digitsAt(std::string_view text, std::size_t& i)
{
    const std::size_t start = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    return text.substr(start, i - start);
}

}  // namespace

Extended nearestByStrtold(std::string_view number)
{
    // strtold reads the decimal point of the current C locale, so each "." is swapped for that
    // text; under a "," locale "-0.01" is read as "-0,01".
    const std::string_view point = std::localeconv()->decimal_point;
    std::string local;
    local.reserve(number.size() + point.size());
    for (char c : number) c == '.' ? local.append(point) : local.append(1, c);
    return std::strtold(local.c_str(), nullptr);
}

std::optional<Extended> correctionTextValue(std::string_view text, char decimalSeparator)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    bool negative = false;
    // At most one sign is taken; a second one is left over and fails the end check below.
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
    // A lone separator such as " . " passes here and reads as zero below, since its empty digit
    // runs count as all zeros.
    if (whole.empty() && fraction.empty() && !separator) return std::nullopt;
    bool negativeExponent = false;
    std::string_view exponent;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        exponent = digitsAt(text, i);
        // An "e" with no digits after it, as in "1e" or "1e-", is no number.
        if (exponent.empty()) return std::nullopt;
    }
    while (i < text.size() && text[i] == ' ') ++i;
    // Anything left over, such as a second separator or a letter, refuses the whole text.
    if (i != text.size()) return std::nullopt;

    const bool allZero = std::all_of(whole.begin(), whole.end(), [](char c) { return c == '0'; }) &&
                         std::all_of(fraction.begin(), fraction.end(), [](char c) { return c == '0'; });
    // Zero keeps its sign without being read, so any exponent is skipped: "-0e99999" gives -0.
    if (allZero) return negative ? -0.0L : 0.0L;

    std::string number;
    number.reserve(text.size() + 4);
    if (negative) number += '-';
    // A missing whole part becomes "0", so "-.5" is read as "-0.5".
    number += whole.empty() ? std::string_view("0") : whole;
    if (!fraction.empty()) (number += '.') += fraction;
    if (!exponent.empty()) {
        number += 'e';
        if (negativeExponent) number += '-';
        number += exponent;
    }
    return nearestExtended(number);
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
    // The negated test also fails on infinite values.
    if (!(std::fabs(x) < kIntegerLimit))
        throw Failure(message::invalidFloatingPointOperation(), message::wholePartTooLarge());
    const float whole = static_cast<float>(std::trunc(x));
    // The minutes are rounded to float before the division: "1.5" gives 0.5 + 60 = 60.5, then 60.5
    // / 360 ≈ 0.16806; "-0.01" gives whole -0, minutes -0.01, so about -0.0000278.
    const float minutes = static_cast<float>((x - whole) + static_cast<Extended>(whole) * kMinutesPerDegree);
    return static_cast<float>(static_cast<Extended>(minutes) / kCorrectionDivisor);
}

}  // namespace kld2kml
