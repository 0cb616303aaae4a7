#include "coords/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "document_fixtures.h"

namespace kld2kml {
namespace {

using test::readBack;

// How many significant digits a plain decimal text has: its digits, the
// leading and the trailing zeros aside.
std::size_t significantDigits(const std::string& text)
{
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits += c;
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 0;
    const auto last = digits.find_last_not_of('0');
    return last - first + 1;
}

// The least number of significant digits any decimal needs to read back as
// `value`. For each count, the nearest decimal of that many digits and its
// neighbours either side: at the least value of a binade the lower neighbour
// is half as far, so the nearest may miss where the one above reads back.
std::size_t leastDigits(float value)
{
    for (int precision = 0; precision < 9; ++precision) {
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision).ptr;
        const std::string written(text, end);
        const auto mark = written.find('e');
        std::string digits = written.substr(0, mark);
        std::erase(digits, '.');
        const long long whole = std::stoll(digits);
        const int exponent = std::stoi(written.substr(mark + 1)) - precision;
        for (const long long step : {-1, 0, 1}) {
            const std::string candidate = std::to_string(whole + step) + "e" + std::to_string(exponent);
            float back = 0;
            std::from_chars(candidate.data(), candidate.data() + candidate.size(), back);
            if (back == value) return static_cast<std::size_t>(precision + 1);
        }
    }
    return 9;
}

void expectShortestPlain(float value)
{
    const std::string text = numberText(value);
    ASSERT_LT(text.size(), kMaxNumberText);
    EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
    EXPECT_EQ(readBack(text), value) << text;
    if (value != 0) {
        EXPECT_EQ(significantDigits(text), leastDigits(value)) << text;
    }
    // Of the shortest decimals, the nearest: the library's own text.
    char exact[kMaxNumberText];
    EXPECT_EQ(text, std::string_view(exact, formatNumberExact(value, exact))) << text;
}

TEST(NumberText, IsTheShortestPlainDecimalThatReadsBack)
{
    const std::pair<float, const char*> cases[] = {
        {116.39129f, "116.39129"},
        {39.9f, "39.9"},
        {1.2e-5f, "0.000012"},
        {-1.2e-5f, "-0.000012"},
        {-73.985f, "-73.985"},
        {180.0f, "180"},
        {-90.0f, "-90"},
        {0.1f, "0.1"},
        {1e10f, "10000000000"},
        {16777216.0f, "16777216"},
        {16777218.0f, "16777218"},
        {1.5e30f, "1500000000000000000000000000000"},
        {-3e20f, "-300000000000000000000"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
        {-std::numeric_limits<float>::max(), "-340282350000000000000000000000000000000"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(numberText(value), text);
        expectShortestPlain(value);
    }
    // Negative zero reads back as a zero, which compares equal.
    EXPECT_EQ(readBack(numberText(-0.0f)), -0.0f);
}

TEST(NumberText, IsShortestAndReadsBackForFloatsOfEveryMagnitude)
{
    // Random bit patterns below 4096 in magnitude, both signs, and the floats
    // about each power of ten from 10^-10 to 10^4.
    std::mt19937 random(20240607);
    std::uniform_int_distribution<std::uint32_t> bits(0, std::bit_cast<std::uint32_t>(4096.0f));
    for (int i = 0; i < 200000; ++i) {
        const float magnitude = std::bit_cast<float>(bits(random));
        expectShortestPlain(random() % 2 ? -magnitude : magnitude);
        if (HasFailure()) return;
    }
    for (int exponent = -10; exponent <= 4; ++exponent) {
        const float power = static_cast<float>(std::pow(10.0, exponent));
        for (float value : {std::nextafter(power, 0.0f), power, std::nextafter(power, 1e30f)}) {
            expectShortestPlain(value);
            expectShortestPlain(-value);
        }
    }
    for (float value : {std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 179.99998f, 89.99999f})
        expectShortestPlain(value);
    // The edges of every binade: its least value (whose lower neighbour is half
    // as far), the next, the middle and the two greatest, odd and even.
    for (std::uint32_t biased = 1; biased < 255; ++biased)
        for (std::uint32_t fraction : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu})
            expectShortestPlain(std::bit_cast<float>(biased << 23 | fraction));
    // And floats of any magnitude at all.
    std::uniform_int_distribution<std::uint32_t> finite(0, std::bit_cast<std::uint32_t>(
                                                               std::numeric_limits<float>::max()));
    for (int i = 0; i < 50000; ++i) {
        const float magnitude = std::bit_cast<float>(finite(random));
        expectShortestPlain(random() % 2 ? -magnitude : magnitude);
        if (HasFailure()) return;
    }
}

TEST(MetresText, IsRoundedToTheDecimetre)
{
    const std::pair<double, const char*> cases[] = {
        {1336.977766, "1337.0"}, {0.0, "0.0"},    {0.04, "0.0"}, {0.06, "0.1"},
        {12.34, "12.3"},         {12.36, "12.4"}, {-0.0, "0.0"}, {19936288.579, "19936288.6"},
    };
    for (const auto& [metres, text] : cases) EXPECT_EQ(metresText(metres), text) << metres;
}

}  // namespace
}  // namespace kld2kml
