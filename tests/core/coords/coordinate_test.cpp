/*
 * Checks that CoordinateConverter turns a raw integer and an axis name into exact decimal text,
 * given the N,S and W,E correction texts. The table cases use a helper that builds a fresh
 * converter for each call. The last two tests reuse one converter. They show that both texts are
 * parsed at every call, that a bad text throws Failure whatever the axis, and that a failed call
 * or a changed separator leaves no stale state.
 */
#include "coords/coordinate.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "converted_text.h"
#include "failure.h"
#include "failure_of.h"

namespace kld2kml {
namespace {

// A new converter per call keeps table rows independent of each other, and the default '.'
// separator lets the corrections parse as plain decimals.
std::string convert(RawCoordinate raw, std::string_view axis, const Corrections& corrections, char separator = '.')
{
    CoordinateConverter converter;
    return test::convertCoordinate(converter, raw, axis, corrections, separator);
}

// One table row: ns and we are the N,S and W,E correction texts, passed in that order as
// Corrections, and text is the exact expected output.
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

// Rows with corrections "0" give the uncorrected result. For example, raw 0 under "N" moves from
// -0.0630116984248161 to 0.103654973208904 when the N,S correction is "1". Raw 350890 under "E"
// lands near zero and comes out in scientific form.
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

// Both texts are parsed whatever the axis, so a bad W,E text fails an "N" conversion and a bad N,S
// text fails an "E" one.
TEST(Converter, BadTextInEitherFieldFailsAtTheFirstCoordinateOfAnyAxis)
{
    CoordinateConverter converter;
    EXPECT_THROW(test::convertCoordinate(converter, 0, "N", {"0", "x"}, '.'), Failure);
    EXPECT_THROW(test::convertCoordinate(converter, 0, "E", {"x", "0"}, '.'), Failure);
    // N,S is read first
    EXPECT_STREQ(test::failureOf([&] {
                     test::convertCoordinate(converter, 0, "E", {"a", "b"}, '.');
                 }).what(),
                 "'a' is not a valid floating point value");
}

// The converter is shared here, so each call must reparse the texts. A throwing call leaves it
// usable, and the same text parses differently under another separator.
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
