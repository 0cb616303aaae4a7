#include "coords/coordinate_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace kld2kml {
namespace {

struct FormatCase {
    float value;
    const char* text;
};

class Format : public testing::TestWithParam<FormatCase> {};

TEST_P(Format, WritesFifteenDigitsInTheRightForm)
{
    EXPECT_EQ(formatCoordinate(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Forms, Format,
                         testing::Values(
                             // a tie at the 16th digit goes away from zero
                             FormatCase{79.66339111328125f, "79.6633911132813"},
                             FormatCase{-79.66339111328125f, "-79.6633911132813"},
                             // the float's exact value to 15 digits, not a short form
                             FormatCase{116.39128875732421875f, "116.391288757324"}, FormatCase{0.0f, "0"},
                             FormatCase{-0.0f, "0"}, FormatCase{0.5f, "0.5"}, FormatCase{-1.0f, "-1"},
                             FormatCase{100.0f, "100"},
                             // whole digits padded with zeros; 15 digits before the mark still fixed, 16 scientific
                             FormatCase{1.2345679e11f, "123456790528"}, FormatCase{1e15f, "999999986991104"},
                             FormatCase{1e16f, "1.00000002725642E16"}, FormatCase{1e20f, "1.00000002004088E20"},
                             FormatCase{3.4028234663852886e38f, "3.40282346638529E38"},
                             // three zeros after the mark still fixed, four scientific
                             FormatCase{0.001f, "0.00100000004749745"}, FormatCase{0.000123f, "0.00012300000526011"},
                             FormatCase{0.0001f, "9.99999974737875E-5"}, FormatCase{0.0000123f, "1.22999999803142E-5"},
                             FormatCase{1e-45f, "1.40129846432482E-45"},
                             // the mark after the seventh digit, and seven whole digits without one
                             FormatCase{1234567.5f, "1234567.5"}, FormatCase{-1234567.0f, "-1234567"},
                             FormatCase{8388607.5f, "8388607.5"}, FormatCase{-0.0078125f, "-0.0078125"}));

// Where the formatter's shortcuts choose (the decimal exponent changes at a
// power of ten, the multiplier at a binade's ends, the shortcut's range ends
// near 10^-13 and 10^15), its text must be the 18-digit path's, for either sign.
TEST(Format, AgreesWithTheExactPathAtEveryDecimalAndBinaryBoundary)
{
    std::vector<float> magnitudes;
    for (int p = -45; p <= 38; ++p) {
        float below = static_cast<float>(std::pow(10.0L, p));
        float above = below;
        for (int i = 0; i < 8; ++i) {
            magnitudes.push_back(below);
            magnitudes.push_back(above);
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, std::numeric_limits<float>::max());
        }
    }
    for (std::uint32_t biased = 0; biased < 255; ++biased)
        for (std::uint32_t mantissa : {0x0u, 0x1u, 0x2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu})
            magnitudes.push_back(std::bit_cast<float>(biased << 23 | mantissa));
    char fast[kMaxCoordinateText];
    char exact[kMaxCoordinateText];
    for (const float magnitude : magnitudes) {
        for (const float value : {magnitude, -magnitude}) {
            const std::string_view fastText(fast, static_cast<std::size_t>(formatCoordinate(value, fast) - fast));
            const std::string_view exactText(exact,
                                             static_cast<std::size_t>(formatCoordinateExact(value, exact) - exact));
            EXPECT_EQ(fastText, exactText) << std::hexfloat << value;
        }
    }
}

}  // namespace
}  // namespace kld2kml
