/*
 * Checks the ellipsoidal distance function against fixed reference lengths, both ways round and
 * with two tolerances, then the functions built on it. A track's length must equal the sum of its
 * segments, even over long tracks. The track facts must carry the point count, the length and the
 * latitude-longitude box. Merging two optional boxes must keep whichever box is present.
 */
#include "track/track_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace kld2kml {
namespace {

using Point = PointTable::Point;

// Lengths on the WGS-84 ellipsoid from pyproj's Geod(ellps="WGS84").inv
// (Karney's geodesics), given the coordinates as these floats; made once with
// python3-pyproj 3.4.1:
//   Geod(ellps="WGS84").inv(lon1, lat1, lon2, lat2)[2]
struct GeodesicCase {
    Point from;
    Point to;
    double metres;
    const char* what;
};

// Each case holds two points, the reference length in metres and a label printed when a check
// fails. The cases span tiny to near-antipodal spans and cross the equator, the prime meridian,
// the antimeridian and the poles.
const GeodesicCase kGeodesics[] = {
    {{116.291389465332f, 39.8258476257324f}, {116.39129f, 39.9f}, 11868.2336, "across a city"},
    {{0.0f, 0.0f}, {1.0f, 0.0f}, 111319.4908, "a degree of the equator"},
    {{0.0f, 0.0f}, {0.0f, 1.0f}, 110574.3886, "a degree of the meridian"},
    {{-0.0974972f, -0.0630395f}, {0.1f, 0.05f}, 25290.0030, "across both zero lines"},
    {{179.5f, 10.0f}, {-179.5f, 10.0f}, 109639.3221, "across the antimeridian"},
    {{0.0f, 89.9f}, {180.0f, 89.9f}, 22338.4548, "over the pole"},
    {{-73.985f, 40.758f}, {139.767f, 35.681f}, 10867098.5465, "half the world"},
    {{0.0f, 0.0f}, {179.5f, 0.5f}, 19936288.5790, "nearly antipodal"},
    {{0.0f, 0.0f}, {180.0f, 0.0f}, 20003931.4586, "antipodal on the equator"},
    {{10.0f, 20.0f}, {-170.0f, -20.0f}, 20003931.4586, "antipodal"},
    {{116.3f, 39.9f}, {116.30001f, 39.90001f}, 1.0692, "a metre"},
    {{116.3f, 39.9f}, {116.305f, 39.907f}, 886.9585, "across a park"},
    {{25.0f, 70.0f}, {25.009f, 70.004f}, 563.0557, "across a park in the north"},
    {{-60.0f, -0.002f}, {-59.996f, 0.003f}, 709.9997, "across the equator"},
    {{10.0f, 89.995f}, {10.2f, 89.996f}, 111.6462, "by the pole"},
    {{179.998f, 0.0f}, {-179.998f, 0.0f}, 445.0334, "over the antimeridian"},
};

TEST(GeodesicMetres, IsWithinAThousandthOfTheEllipsoidsGeodesic)
{
    for (const auto& [from, to, metres, what] : kGeodesics) {
        // The tolerance scales with the length, so for the 11868.2336 m city case the result may
        // be off by about 11.87 m.
        EXPECT_NEAR(geodesicMetres(from, to), metres, metres * 1e-3) << what;
        EXPECT_NEAR(geodesicMetres(to, from), metres, metres * 1e-3) << what << ", the other way";
    }
}

TEST(GeodesicMetres, IsWithinAMillimetreOfTheEllipsoidsGeodesicOnATrack)
{
    // Points a track holds are metres to a kilometre apart.
    for (const auto& [from, to, metres, what] : kGeodesics) {
        // Only the six cases under 2 km take this absolute 1 mm bound, from the 1.0692 m case to
        // the 886.9585 m park.
        if (metres < 2000) {
            EXPECT_NEAR(geodesicMetres(from, to), metres, 1e-3) << what;
        }
    }
}

TEST(GeodesicMetres, IsZeroBetweenAPointAndItself)
{
    for (const Point point : {Point{116.39129f, 39.9f}, Point{0.0f, 90.0f}, Point{-180.0f, 0.0f}})
        EXPECT_EQ(geodesicMetres(point, point), 0.0);
    // Longitudes -180 and 180 are the same meridian but different floats, so the result need only
    // be near zero rather than exactly zero.
    EXPECT_NEAR(geodesicMetres({-180.0f, 10.0f}, {180.0f, 10.0f}), 0.0, 1e-6);
}

TEST(TrackMetres, AddsTheGeodesicsFromPointToPoint)
{
    // pyproj: Geod(ellps="WGS84").line_length(lons, lats) of the same floats.
    const std::vector<Point> points{{116.291389465332f, 39.8258476257324f},
                                    {116.30f, 39.83f},
                                    {116.31f, 39.8258f},
                                    {116.291389465332f, 39.8258476257324f}};
    // The four points close a loop back to the start; a single point or an empty span has no
    // segment and gives exactly zero.
    EXPECT_NEAR(trackMetres(points), 3437.2587, 3437.2587 * 1e-3);
    EXPECT_EQ(trackMetres(std::span(points).subspan(0, 1)), 0.0);
    EXPECT_EQ(trackMetres({}), 0.0);
}

TEST(TrackMetres, AlongALongTrackIsThePointToPointSum)
{
    // A walk from the equator to the pole and back in small steps, which
    // carries the middle latitude's sine and cosine from one segment to the
    // next and takes them afresh now and then, with one leap between.
    std::vector<Point> points;
    float latitude = -0.5f, longitude = 116.0f;
    // Latitude climbs 0.0046 degrees a step for 20000 steps, about 92 degrees from -0.5, then
    // falls back; the clamp holds points past the pole at 90. Longitude wobbles by -0.003 to
    // +0.003 degrees a step.
    for (int i = 0; i < 40000; ++i) {
        latitude += i < 20000 ? 0.0046f : -0.0046f;
        longitude += (i % 7 - 3) * 0.001f;
        points.push_back({longitude, std::min(latitude, 90.0f)});
        // One extra point, 50 degrees west and 20 south of the current one, makes a single long
        // segment amid the small steps.
        if (i == 30000) points.push_back({longitude - 50.0f, latitude - 20.0f});
    }
    double sum = 0;
    for (std::size_t i = 1; i < points.size(); ++i) sum += geodesicMetres(points[i - 1], points[i]);
    // The relative bound of 1e-12 requires trig values carried between segments to give the same
    // sum as computing each segment afresh.
    EXPECT_NEAR(trackMetres(points), sum, sum * 1e-12);
}

TEST(TrackFacts, GiveThePointsTheLengthAndTheBox)
{
    // The points lie in different hemispheres, so each bound of the box comes from a different
    // point.
    const std::vector<Point> points{{116.4f, 39.9f}, {-73.985f, 40.758f}, {10.0f, -33.5f}};
    const TrackFacts facts = trackFacts(points);
    EXPECT_EQ(facts.points, 3u);
    EXPECT_DOUBLE_EQ(facts.metres, geodesicMetres(points[0], points[1]) + geodesicMetres(points[1], points[2]));
    ASSERT_TRUE(facts.bounds);
    EXPECT_EQ(facts.bounds->minLatitude, -33.5f);
    EXPECT_EQ(facts.bounds->maxLatitude, 40.758f);
    EXPECT_EQ(facts.bounds->minLongitude, -73.985f);
    EXPECT_EQ(facts.bounds->maxLongitude, 116.4f);
    // With no points there is no box, rather than a degenerate one.
    EXPECT_FALSE(trackFacts({}).bounds);
}

TEST(EnclosingBox, HoldsBothBoxes)
{
    // Fields run minimum latitude, minimum longitude, maximum latitude, maximum longitude, as the
    // checks below show; each bound of the result comes from whichever box reaches further.
    const BoundingBox a{-10.0f, 20.0f, 5.0f, 30.0f}, b{0.0f, -40.0f, 15.0f, 25.0f};
    const BoundingBox both = enclosingBox(a, b);
    EXPECT_EQ(both.minLatitude, -10.0f);
    EXPECT_EQ(both.minLongitude, -40.0f);
    EXPECT_EQ(both.maxLatitude, 15.0f);
    EXPECT_EQ(both.maxLongitude, 30.0f);
    // Where one is none, the other; where both are, neither.
    const std::optional<BoundingBox> none;
    EXPECT_EQ(enclosingBox(none, std::optional(a))->minLongitude, 20.0f);
    EXPECT_EQ(enclosingBox(std::optional(b), none)->minLongitude, -40.0f);
    EXPECT_FALSE(enclosingBox(none, none));
    EXPECT_EQ(enclosingBox(std::optional(a), std::optional(b))->minLongitude, -40.0f);
}

}  // namespace
}  // namespace kld2kml
