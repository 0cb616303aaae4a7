/*
 * Tests how correction text is read and turned into degrees. parseCorrectionText reads a decimal
 * text with a given separator into a long double, or throws a Failure that quotes the text.
 * correctionDegrees, as the expectations here show, counts the whole part sixty times and the
 * fraction once, divides by 360 and rounds to float. Parameterised suites list the accepted and
 * the refused grammar. The last tests check that a NUL stays visible in the message and that a
 * whole part of 2^63 or more fails as an invalid operation.
 */
#include "coords/correction_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "coords/coordinate_text.h"
#include "failure.h"
#include "failure_of.h"

namespace kld2kml {
namespace {

TEST(Correction, WholePartCountsSixtyTimesAndTheFractionOnce)
{
    // The default correction is the scientific example: single(-0.01 / 360).
    EXPECT_EQ(formatCoordinate(correctionDegrees("-0.01", '.')), "-2.77777762676124E-5");
    // "1" has whole part 1 and no fraction, so 1·60/360 = 1/6, rounded once to float.
    EXPECT_EQ(correctionDegrees("1", '.'), static_cast<float>(60.0L / 360.0L));
    // "1.5" gives 60 for the whole part plus 0.5 for the fraction, which is not scaled by 60:
    // 60.5/360.
    EXPECT_EQ(correctionDegrees("1.5", '.'), static_cast<float>(60.5L / 360.0L));
    // The sign covers both parts: -(60 + 0.5)/360, not -60 + 0.5.
    EXPECT_EQ(correctionDegrees("-1.5", '.'), static_cast<float>(-60.5L / 360.0L));
    // Read with ',' as separator, "0,5" has no whole part, so only the 0.5 counts: 0.5/360.
    EXPECT_EQ(correctionDegrees("0,5", ','), static_cast<float>(0.5L / 360.0L));
}

// One accepted text, the separator it is read with, and the long double it must parse to exactly.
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
    // Checked apart from the value because -0.0 compares equal to 0.0; only this tells "-." apart
    // from ".".
    EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
}

// A lone separator reads as zero, signed when a sign comes first, and "1e-99999" underflows to
// zero rather than failing.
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

// Each pair is a text and the separator it must be refused under.
class RefusedText : public testing::TestWithParam<std::pair<const char*, char>> {};

TEST_P(RefusedText, FailsNamingTheText)
{
    const auto [text, separator] = GetParam();
    // The message quotes the whole text between single quotes, even when it is empty.
    EXPECT_EQ(test::failureOf([&] { parseCorrectionText(text, separator); }).what(),
              "'" + std::string(text) + "' is not a valid floating point value");
}

// Refused: empty or blank text, a bare or doubled sign, digit grouping, a comma under the '.'
// separator, two separators, an exponent without digits, hexadecimal, a leading tab and infinity.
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
    // With the s suffix the literal keeps its embedded NUL, so the text is "1", NUL, "2"; the
    // message shows the NUL as \0 instead of ending at it.
    EXPECT_STREQ(test::failureOf([] {
                     parseCorrectionText(
                         "1\0"
                         "2"s,
                         '.');
                 }).what(),
                 "'1\\02' is not a valid floating point value");
}

TEST(Correction, MagnitudeOfTwoToTheSixtyThreeIsAnInvalidOperation)
{
    // The greatest whole part below 2^63 still converts.
    EXPECT_NO_THROW(correctionDegrees("9223372036854775807", '.'));
    // 2^63 itself, a negative value of that size, and a magnitude far past it all fail the same
    // way.
    for (const char* text : {"9223372036854775808", "-1e19", "1e5000"}) {
        const auto failure = test::failureOf([&] { correctionDegrees(text, '.'); });
        EXPECT_EQ(failure.message(), "Invalid floating point operation") << text;
        EXPECT_EQ(failure.reason(), "the whole part is 2^63 or more") << text;
    }
}

}  // namespace
}  // namespace kld2kml
