#include "track/geodesic.h"

#include <gtest/gtest.h>

#include <vector>

#include "track/track_facts.h"

namespace kld2kml {
namespace {

using Point = PointTable::Point;

// Hard pairs for a geodesic: nearly antipodal ones on and off the equator,
// meridians, the poles, coincident and nearly coincident points. The lengths
// come from pyproj's Geod(ellps="WGS84").inv, given the coordinates as these
// floats; made once with python3-pyproj 3.4.1:
//   Geod(ellps="WGS84").inv(lon1, lat1, lon2, lat2)[2]
// The pairs marked are those Vincenty's iteration does not converge on.
struct HardPair {
    Point from;
    Point to;
    double metres;
    const char* what;
};

const HardPair kHardPairs[] = {
    {{0.0f, 0.0f}, {179.5f, 0.0f}, 19980861.90889096, "the equator, half a degree short"},        // Vincenty fails
    {{0.0f, 0.0f}, {179.9f, 0.0f}, 20003008.30883184, "the equator, a tenth of a degree short"},  // Vincenty fails
    {{0.0f, 0.0f}, {179.99f, 0.0f}, 20003922.23828716, "the equator, a hundredth short"},         // Vincenty fails
    {{0.0f, 0.0f}, {179.3f, 0.0f}, 19959585.03895408, "the equator, short of its cut"},
    {{0.0f, 0.0f}, {180.0f, 0.0f}, 20003931.45862545, "antipodal on the equator"},  // Vincenty fails
    {{0.0f, 0.0f}, {179.5f, 0.5f}, 19936288.57896531, "nearly antipodal, north of the equator"},
    {{0.0f, 0.0f}, {179.7f, 0.5f}, 19944127.32963879, "nearly antipodal, where Vincenty fails"},  // Vincenty fails
    {{-163.8f, -60.73f}, {16.2f, 60.731f}, 20003820.09522056, "nearly antipodal at 60 degrees"},  // Vincenty fails
    {{174.81f, -41.32f}, {-5.5f, 40.96f}, 19959679.26950093, "across the world, nearly antipodal"},
    {{10.0f, 30.0f}, {-170.2f, -30.1f}, 19989833.84803569, "nearly antipodal at 30 degrees"},      // Vincenty fails
    {{20.0f, -45.0f}, {-159.95f, 45.02f}, 20001492.31373740, "nearly antipodal at 45 degrees"},    // Vincenty fails
    {{0.0f, 0.1f}, {179.7f, -0.1f}, 19995624.72098035, "straddling the equator by the antipode"},  // Vincenty fails
    {{0.0f, 0.01f}, {179.99f, -0.005f}, 20003369.44224707, "a hair from the antipode"},            // Vincenty fails
    {{100.0f, 1e-06f}, {-80.0001f, 0.0f}, 20003931.34714316, "a millionth of a degree north"},     // Vincenty fails
    {{0.0f, 89.9f}, {180.0f, -89.9f}, 20003931.45862545, "nearly antipodal by the poles"},         // Vincenty fails
    {{0.0f, 0.0f}, {0.0f, 90.0f}, 10001965.72931272, "the equator to the north pole"},
    {{0.0f, -90.0f}, {0.0f, 90.0f}, 20003931.45862545, "pole to pole"},
    {{45.0f, -90.0f}, {-135.0f, 90.0f}, 20003931.45862545, "pole to pole, named by other longitudes"},
    {{10.0f, 10.0f}, {-170.0f, -10.0f}, 20003931.45862545, "along a meridian over the pole"},  // Vincenty fails
    {{10.0f, -89.0f}, {-170.0f, 89.0f}, 20003931.45862545, "along a meridian, 178 degrees"},   // Vincenty fails
    {{37.0f, 12.0f}, {37.0f, -65.0f}, 8538423.58690149, "along one meridian"},
    {{0.0f, 90.0f}, {120.0f, 90.0f}, 0.00000000, "the north pole, by two longitudes"},
    {{0.0f, -90.0f}, {45.0f, -90.0f}, 0.00000000, "the south pole, by two longitudes"},
    {{5.0f, 89.99999f}, {-175.0f, 89.99999f}, 1.70431487, "over the north pole, a few metres"},
    {{12.5f, 45.25f}, {12.5f, 45.25f}, 0.00000000, "coincident points"},
    {{-180.0f, 0.0f}, {180.0f, 0.0f}, 0.00000000, "one point at both ends of the longitudes"},
    {{0.3f, 0.2f}, {0.30000007f, 0.20000005f}, 0.00827397, "under a centimetre"},
    {{116.3f, 39.9f}, {116.30001f, 39.9f}, 0.65245279, "under a metre east"},
    {{-60.0f, -0.5f}, {-60.0f, -0.50001f}, 1.10724524, "a metre south"},
    {{179.9999f, 0.0f}, {-179.9999f, 0.0f}, 23.78040880, "twenty metres over the antimeridian"},
    {{-73.985f, 40.758f}, {139.767f, 35.681f}, 10867098.54646881, "half the world"},
    {{0.0f, 0.0f}, {90.0f, 0.0f}, 10018754.17139462, "a quarter of the equator"},
    {{0.0f, 0.0f}, {1.0f, 0.0f}, 111319.49079327, "a degree of the equator"},
};

double karneyBetween(Point from, Point to)
{
    return karneyMetres(from.latitude, from.longitude, to.latitude, to.longitude);
}

TEST(KarneyMetres, IsWithinAMicrometreOfTheGeodesicForHardPairs)
{
    for (const auto& [from, to, metres, what] : kHardPairs) {
        EXPECT_NEAR(karneyBetween(from, to), metres, 1e-6) << what;
        EXPECT_NEAR(karneyBetween(to, from), metres, 1e-6) << what << ", the other way";
        // The ellipsoid's symmetries: mirrored across the equator and across
        // the zero meridian the pair keeps its length.
        const Point southFrom{from.longitude, -from.latitude}, southTo{to.longitude, -to.latitude};
        EXPECT_NEAR(karneyBetween(southFrom, southTo), metres, 1e-6) << what << ", mirrored north to south";
        const Point westFrom{-from.longitude, from.latitude}, westTo{-to.longitude, to.latitude};
        EXPECT_NEAR(karneyBetween(westFrom, westTo), metres, 1e-6) << what << ", mirrored east to west";
    }
}

TEST(GeodesicMetres, IsWithinATenthOfAMillimetreOfTheGeodesicForHardPairs)
{
    // Vincenty's method where it converges, the plane for near points, and
    // Karney's method by the antipodes.
    for (const auto& [from, to, metres, what] : kHardPairs) {
        EXPECT_NEAR(geodesicMetres(from, to), metres, 1e-4 + metres * 1e-9) << what;
        EXPECT_NEAR(geodesicMetres(to, from), metres, 1e-4 + metres * 1e-9) << what << ", the other way";
    }
}

TEST(TrackMetres, AddsNearlyAntipodalLeaps)
{
    // pyproj: Geod(ellps="WGS84").line_length(lons, lats) of the same floats.
    const std::vector<Point> points{{0.0f, 0.0f},   {179.5f, 0.5f}, {-0.3f, -0.4f},
                                    {179.9f, 0.3f}, {10.0f, 30.0f}, {-170.2f, -30.1f}};
    EXPECT_NEAR(trackMetres(points), 96391973.13314272, 1e-4);
}

}  // namespace
}  // namespace kld2kml
