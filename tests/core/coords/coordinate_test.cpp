#include "coords/coordinate.h"
#include "coords/coordinate_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

#include "converted_text.h"
#include "failure.h"

namespace kld2kml {
namespace {

std::string convert(RawCoordinate raw, std::string_view axis, const Corrections& corrections, char separator = '.')
{
    CoordinateConverter converter;
    return test::convertCoordinate(converter, raw, axis, corrections, separator);
}

struct ConversionCase {
    RawCoordinate raw;
    const char* axis;
    const char* ns;
    const char* we;
    const char* text;
};

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesTheExactText)
{
    const auto& c = GetParam();
    EXPECT_EQ(convert(c.raw, c.axis, {c.ns, c.we}), c.text);
}

INSTANTIATE_TEST_SUITE_P(Table, Conversion,
                         testing::Values(ConversionCase{419000000, "E", "-0.01", "-0.01", "116.291389465332"},
                                         ConversionCase{143600000, "N", "-0.01", "-0.01", "39.8258476257324"},
                                         ConversionCase{0, "E", "-0.01", "-0.01", "-0.097497247159481"},
                                         ConversionCase{0, "N", "-0.01", "-0.01", "-0.0630394741892815"},
                                         ConversionCase{419000000, "E", "0", "0", "116.29141998291"},
                                         ConversionCase{143600000, "N", "0", "0", "39.8258781433105"},
                                         ConversionCase{0, "E", "0", "0", "-0.0974694713950157"},
                                         ConversionCase{0, "N", "0", "0", "-0.0630116984248161"},
                                         ConversionCase{350890, "E", "0", "0", "-2.68465552011321E-8"},
                                         ConversionCase{0, "N", "1", "1", "0.103654973208904"},
                                         // Only "E" byte for byte is the longitude rule.
                                         ConversionCase{0, "e", "0", "0", "-0.0630116984248161"},
                                         ConversionCase{0, "", "0", "0", "-0.0630116984248161"},
                                         // Each axis takes only its own correction.
                                         ConversionCase{143600000, "N", "-0.01", "3", "39.8258476257324"},
                                         ConversionCase{419000000, "E", "3", "-0.01", "116.291389465332"},
                                         // The extremes of a raw value stay finite.
                                         ConversionCase{INT32_MIN, "E", "0", "0", "-596.620727539063"},
                                         ConversionCase{INT32_MAX, "N", "0", "0", "596.460205078125"}));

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

TEST(Correction, WholePartCountsSixtyTimesAndTheFractionOnce)
{
    // The default correction is the scientific example: single(-0.01 / 360).
    EXPECT_EQ(formatCoordinate(correctionDegrees("-0.01", '.')), "-2.77777762676124E-5");
    EXPECT_EQ(correctionDegrees("1", '.'), static_cast<float>(60.0L / 360.0L));
    EXPECT_EQ(correctionDegrees("1.5", '.'), static_cast<float>(60.5L / 360.0L));
    EXPECT_EQ(correctionDegrees("-1.5", '.'), static_cast<float>(-60.5L / 360.0L));
    EXPECT_EQ(correctionDegrees("0,5", ','), static_cast<float>(0.5L / 360.0L));
}

struct ParseCase {
    const char* text;
    char separator;
    long double value;
};

class AcceptedText : public testing::TestWithParam<ParseCase> {};

TEST_P(AcceptedText, ParsesToTheNearestExtendedValue)
{
    const auto& c = GetParam();
    const long double value = parseCorrectionText(c.text, c.separator);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Grammar, AcceptedText,
                         testing::Values(ParseCase{"-0.01", '.', -0.01L}, ParseCase{"0", '.', 0.0L},
                                         ParseCase{"+3", '.', 3.0L}, ParseCase{"  2.5  ", '.', 2.5L},
                                         ParseCase{".", '.', 0.0L}, ParseCase{"-.", '.', -0.0L},
                                         ParseCase{".25", '.', 0.25L}, ParseCase{"4.", '.', 4.0L},
                                         ParseCase{"1e2", '.', 100.0L}, ParseCase{"1.5E-1", '.', 0.15L},
                                         ParseCase{"-2e+1", '.', -20.0L}, ParseCase{"0,5", ',', 0.5L},
                                         ParseCase{"0.097469471291", '.', 0.097469471291L},
                                         // "." serves under a comma locale too.
                                         ParseCase{"-0.01", ',', -0.01L}, ParseCase{"-0,5", ',', -0.5L},
                                         ParseCase{" 1.5e1 ", ',', 15.0L}, ParseCase{"1e-99999", '.', 0.0L},
                                         // Below the normal range: the nearest subnormal, not zero.
                                         ParseCase{"1e-4940", '.', 1e-4940L}, ParseCase{"-4e-4951", '.', -4e-4951L}));

class RefusedText : public testing::TestWithParam<std::pair<const char*, char>> {};

TEST_P(RefusedText, FailsNamingTheText)
{
    const auto [text, separator] = GetParam();
    try {
        parseCorrectionText(text, separator);
        FAIL() << "accepted " << text;
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), "'" + std::string(text) + "' is not a valid floating point value");
    }
}

INSTANTIATE_TEST_SUITE_P(Grammar, RefusedText,
                         testing::Values(std::pair{"", '.'}, std::pair{"   ", '.'}, std::pair{"-", '.'},
                                         std::pair{"+-1", '.'}, std::pair{"1 000", '.'}, std::pair{"1,000.5", '.'},
                                         std::pair{"0,5", '.'}, std::pair{"1.000,5", ','}, std::pair{"1,5.5", ','},
                                         std::pair{"1e", '.'}, std::pair{"e5", '.'}, std::pair{"abc", '.'},
                                         std::pair{"0x10", '.'}, std::pair{"\t1", '.'}, std::pair{"1..2", '.'},
                                         std::pair{"inf", '.'}));

TEST(Correction, ANulInARefusedTextShowsInTheMessage)
{
    using namespace std::string_literals;
    try {
        parseCorrectionText(
            "1\0"
            "2"s,
            '.');
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "'1\\02' is not a valid floating point value");
    }
}

TEST(Correction, MagnitudeOfTwoToTheSixtyThreeIsAnInvalidOperation)
{
    EXPECT_NO_THROW(correctionDegrees("9223372036854775807", '.'));
    for (const char* text : {"9223372036854775808", "-1e19", "1e5000"}) {
        try {
            correctionDegrees(text, '.');
            FAIL() << "accepted " << text;
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Invalid floating point operation") << text;
        }
    }
}

TEST(Converter, BadTextInEitherFieldFailsAtTheFirstCoordinateOfAnyAxis)
{
    CoordinateConverter converter;
    EXPECT_THROW(test::convertCoordinate(converter, 0, "N", {"0", "x"}, '.'), Failure);
    EXPECT_THROW(test::convertCoordinate(converter, 0, "E", {"x", "0"}, '.'), Failure);
    try {
        test::convertCoordinate(converter, 0, "E", {"a", "b"}, '.');
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "'a' is not a valid floating point value");  // N,S is read first
    }
}

TEST(Converter, TakesEditedTextsAtTheNextCall)
{
    CoordinateConverter converter;
    EXPECT_EQ(test::convertCoordinate(converter, 0, "N", {"0", "0"}, '.'), "-0.0630116984248161");
    EXPECT_EQ(test::convertCoordinate(converter, 0, "N", {"1", "0"}, '.'), "0.103654973208904");
    EXPECT_THROW(test::convertCoordinate(converter, 0, "N", {"1", "bad"}, '.'), Failure);
    EXPECT_EQ(test::convertCoordinate(converter, 0, "N", {"0", "0"}, '.'), "-0.0630116984248161");
    // the same text under another separator is parsed again
    EXPECT_NO_THROW(test::convertCoordinate(converter, 0, "N", {"0,5", "0"}, ','));
    EXPECT_THROW(test::convertCoordinate(converter, 0, "N", {"0,5", "0"}, '.'), Failure);
}

}  // namespace
}  // namespace kld2kml
