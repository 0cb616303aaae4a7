/*
 * Tests the shifts from WGS-84 into GCJ-02 and BD-09. The double-precision steps
 * datum_detail::gcj02Of and bd09Of are checked against published vectors. positionInDatum works in
 * float, and the tests check three things about it: it leaves WGS-84 and places outside mainland
 * China unchanged, it chains both steps for BD-09, and it stays within one float step of a plain
 * double form of the formula over random mainland points. datumName and datumNamed are checked to
 * be inverses, with lookup in any letter case.
 */
#include "coords/datum.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>

#include "coords/datum_detail.h"

namespace kld2kml {
namespace {

using datum_detail::Position;

// Published vectors of three independent implementations, each checked
// against the others' formula here: eviltransform's c/test.c (Shanghai,
// Shenzhen, Beijing, to 1e-9 and better), coordtransform's README (Beijing,
// both steps, to 1e-12) and gcoord's tests/unit/crs (123 E 45 N, rounded
// there to 8 decimals). All agree within 1e-7 degree.
struct VectorCase {
    // Only labels the case in test output.
    const char* name;
    // The WGS-84 or GCJ-02 input position, in degrees.
    Position from;
    // The published result the shift must match to within 1e-6 degree.
    Position to;
};
// Lets googletest print a case by its name instead of its bytes.
void PrintTo(const VectorCase& c, std::ostream* out)
{
    *out << c.name;
}

class ToGcj02 : public testing::TestWithParam<VectorCase> {};

TEST_P(ToGcj02, MatchesThePublishedVector)
{
    // The tolerance of 1e-6 degree is looser than the 1e-7 the sources agree within.
    const auto shifted = datum_detail::gcj02Of(GetParam().from);
    EXPECT_NEAR(shifted.longitude, GetParam().to.longitude, 1e-6);
    EXPECT_NEAR(shifted.latitude, GetParam().to.latitude, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ToGcj02,
    testing::Values(
        VectorCase{"eviltransform_Shanghai", {121.5272106, 31.1774276}, {121.531541859215, 31.17530398364597}},
        VectorCase{"eviltransform_Shenzhen", {113.912316, 22.543847}, {113.9171764808363, 22.540796131694766}},
        VectorCase{"eviltransform_Beijing", {116.377817, 39.911954}, {116.38404722455657, 39.91334545536069}},
        VectorCase{"coordtransform_Beijing", {116.404, 39.915}, {116.41024449916938, 39.91640428150164}},
        VectorCase{"gcoord", {123, 45}, {123.00607541, 45.00197815}}));

class ToBd09 : public testing::TestWithParam<VectorCase> {};

TEST_P(ToBd09, MatchesThePublishedVector)
{
    const auto shifted = datum_detail::bd09Of(GetParam().from);
    EXPECT_NEAR(shifted.longitude, GetParam().to.longitude, 1e-6);
    EXPECT_NEAR(shifted.latitude, GetParam().to.latitude, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, ToBd09,
    testing::Values(VectorCase{"coordtransform", {116.404, 39.915}, {116.41036949371029, 39.92133699351021}},
                    VectorCase{"gcoord", {123, 45}, {123.00636499, 45.00636899}}));

TEST(Datum, Bd09IsGcj02ShiftedAgainWithoutRoundingBetween)
{
    // gcoord's WGS-84 to BD-09 in one go.
    const auto bd = datum_detail::bd09Of(datum_detail::gcj02Of({123, 45}));
    EXPECT_NEAR(bd.longitude, 123.0124491, 1e-6);
    EXPECT_NEAR(bd.latitude, 45.0083293, 1e-6);
    // The float path must equal the double chain rounded to float only once at the end, so nothing
    // is rounded between the GCJ-02 and BD-09 steps.
    const auto position = positionInDatum(Datum::bd09, 123.0f, 45.0f);
    EXPECT_EQ(position.longitude, static_cast<float>(bd.longitude));
    EXPECT_EQ(position.latitude, static_cast<float>(bd.latitude));
}

TEST(Datum, WgsAndPositionsOutsideMainlandChinaAreLeftAsTheyAre)
{
    for (const auto datum : kDatums) {
        // Seoul and Paris lie outside, (0, 0) is open sea, out-of-range values must be neither
        // wrapped nor shifted, and Hong Kong is outside the mainland. Every datum leaves these
        // points as given.
        for (const auto& [longitude, latitude] : {std::pair{126.978f, 37.5665f},
                                                  {2.3522f, 48.8566f},
                                                  {0.0f, 0.0f},
                                                  {-596.62f, 596.46f},
                                                  {114.17f, 22.30f}}) {
            const auto position = positionInDatum(datum, longitude, latitude);
            EXPECT_EQ(position.longitude, longitude) << datumName(datum);
            EXPECT_EQ(position.latitude, latitude) << datumName(datum);
        }
    }
    // Inside the mainland, only WGS-84 leaves a point unchanged.
    const auto beijing = positionInDatum(Datum::wgs84, 116.404f, 39.915f);
    EXPECT_EQ(beijing.longitude, 116.404f);
    EXPECT_EQ(beijing.latitude, 39.915f);
}

TEST(Datum, IsNamedInAnyLetterCase)
{
    // Each datum's name must look up that same datum.
    for (const auto datum : kDatums) EXPECT_EQ(datumNamed(datumName(datum)), datum);
    EXPECT_EQ(datumName(Datum::wgs84), "wgs84");
    EXPECT_EQ(datumName(Datum::gcj02), "gcj02");
    EXPECT_EQ(datumName(Datum::bd09), "bd09");
    EXPECT_EQ(datumNamed("GCJ02"), Datum::gcj02);
    EXPECT_EQ(datumNamed("Bd09"), Datum::bd09);
    // Near misses must fail: only the exact name, in any letter case, is accepted.
    for (const char* other : {"", "wgs-84", "gcj02 ", "gcj", "bd09mc", "WGS84x"})
        EXPECT_EQ(datumNamed(other), std::nullopt) << other;
}

// The transform as it is usually written, a dozen sines and an atan2, for the
// fast one to be checked against.
double plainNorth(double x, double y)
{
    const double pi = std::numbers::pi;
    // The caller measures x and y from 105 E and 35 N; this is the polynomial part of the latitude
    // offset.
    double r = -100 + 2 * x + 3 * y + 0.2 * y * y + 0.1 * x * y + 0.2 * std::sqrt(std::abs(x));
    // Each pair of sine terms adds two thirds of its weighted sum.
    r += (20 * std::sin(6 * x * pi) + 20 * std::sin(2 * x * pi)) * 2 / 3;
    r += (20 * std::sin(y * pi) + 40 * std::sin(y / 3 * pi)) * 2 / 3;
    r += (160 * std::sin(y / 12 * pi) + 320 * std::sin(y * pi / 30)) * 2 / 3;
    return r;
}
double plainEast(double x, double y)
{
    const double pi = std::numbers::pi;
    // The polynomial part of the longitude offset; its sine terms use x alone.
    double r = 300 + x + 2 * y + 0.1 * x * x + 0.1 * x * y + 0.1 * std::sqrt(std::abs(x));
    r += (20 * std::sin(6 * x * pi) + 20 * std::sin(2 * x * pi)) * 2 / 3;
    r += (20 * std::sin(x * pi) + 40 * std::sin(x / 3 * pi)) * 2 / 3;
    r += (150 * std::sin(x / 12 * pi) + 300 * std::sin(x / 30 * pi)) * 2 / 3;
    return r;
}
Position plainGcj02(Position wgs)
{
    const double pi = std::numbers::pi;
    const double a = 6378245.0;
    const double ee = 0.00669342162296594323;
    double north = plainNorth(wgs.longitude - 105, wgs.latitude - 35);
    double east = plainEast(wgs.longitude - 105, wgs.latitude - 35);
    const double radians = wgs.latitude / 180 * pi;
    // magic is 1 - ee·sin²φ, the factor the two radii of curvature share.
    const double magic = 1 - ee * std::sin(radians) * std::sin(radians);
    const double rootMagic = std::sqrt(magic);
    // The northward offset is divided by the meridian radius a(1-ee)/magic^1.5 and the eastward
    // one by the parallel's radius a/√magic·cos φ, each times π/180, which turns both into
    // degrees.
    north = (north * 180) / ((a * (1 - ee)) / (magic * rootMagic) * pi);
    east = (east * 180) / (a / rootMagic * std::cos(radians) * pi);
    return {wgs.longitude + east, wgs.latitude + north};
}
Position plainBd09(Position gcj)
{
    // wave is 3000·π/180, so y·wave is the latitude in degrees times 3000, taken as radians.
    const double wave = std::numbers::pi * 3000.0 / 180.0;
    const double x = gcj.longitude;
    const double y = gcj.latitude;
    // The GCJ-02 point, taken as a plane point, gets its polar radius and angle nudged by small
    // waves; then fixed offsets of 0.0065 and 0.006 are added.
    const double z = std::sqrt(x * x + y * y) + 0.00002 * std::sin(y * wave);
    const double theta = std::atan2(y, x) + 0.000003 * std::cos(x * wave);
    return {z * std::cos(theta) + 0.0065, z * std::sin(theta) + 0.006};
}

// How many floats lie between two of the same sign.
std::int64_t ulpsApart(float a, float b)
{
    // For floats of one sign, the bit patterns are ordered like the values, so their difference
    // counts the steps between them. They are widened to 64 bits so the subtraction cannot
    // overflow.
    return std::abs(static_cast<std::int64_t>(std::bit_cast<std::int32_t>(a)) - std::bit_cast<std::int32_t>(b));
}

TEST(Datum, FastFormIsWithinOneUlpOfThePlainFormulaAcrossTheMainland)
{
    // A fixed seed makes every run test the same points.
    std::mt19937_64 random(20261217);
    std::uniform_real_distribution<float> longitudes(73.0f, 135.5f);
    std::uniform_real_distribution<float> latitudes(17.5f, 54.0f);
    std::int64_t worst = 0;
    int apart = 0;
    int tried = 0;
    while (tried < 300000) {
        const float longitude = longitudes(random);
        const float latitude = latitudes(random);
        // Points outside are skipped and not counted, so the loop runs until 300000 mainland
        // points have been tried.
        if (!insideMainlandChina(longitude, latitude)) continue;
        ++tried;
        const Position gcj = plainGcj02({longitude, latitude});
        const Position bd = plainBd09(gcj);
        const auto fastGcj = positionInDatum(Datum::gcj02, longitude, latitude);
        const auto fastBd = positionInDatum(Datum::bd09, longitude, latitude);
        // Each float result is compared with the double formula rounded once to float.
        for (const auto ulps : {ulpsApart(fastGcj.longitude, static_cast<float>(gcj.longitude)),
                                ulpsApart(fastGcj.latitude, static_cast<float>(gcj.latitude)),
                                ulpsApart(fastBd.longitude, static_cast<float>(bd.longitude)),
                                ulpsApart(fastBd.latitude, static_cast<float>(bd.latitude))}) {
            worst = std::max(worst, ulps);
            // Counts every coordinate that differs at all, as opposed to the largest difference
            // kept in worst.
            apart += ulps > 0;
        }
    }
    EXPECT_LE(worst, 1);
    // A coordinate a rounding apart is one whose double lies within a hair of
    // halfway between two floats: a handful in a million at most.
    EXPECT_LE(apart, 12) << "of " << 4 * tried << " coordinates";
    // Puts the count into the test report.
    RecordProperty("coordinates_one_ulp_apart", apart);
}

}  // namespace
}  // namespace kld2kml
