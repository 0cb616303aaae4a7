#include "track/simplification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <random>
#include <vector>

#include "plain_douglas_peucker.h"
#include "track/track_facts.h"

namespace kld2kml {
namespace {

using Point = PointTable::Point;

// A random walk from a point, its steps of `shortest` to `longest` metres
// (about: a degree of latitude is taken as 111 km), turning by up to `turn`
// radians at each.
std::vector<Point> randomWalk(std::mt19937& random, std::size_t points, Point from, double shortest, double longest,
                              double turn)
{
    std::uniform_real_distribution<double> step(shortest, longest), bend(-turn, turn);
    std::vector<Point> walk{from};
    double heading = bend(random), longitude = from.longitude, latitude = from.latitude;
    while (walk.size() < points) {
        heading += bend(random);
        const double metres = step(random);
        latitude += metres * std::cos(heading) / 111'000;
        longitude += metres * std::sin(heading) / (111'000 * std::cos(latitude * 3.14159265358979 / 180));
        walk.push_back({static_cast<float>(longitude), static_cast<float>(latitude)});
    }
    return walk;
}

// A point in the earth-centred frame, in metres.
struct Earth {
    double x, y, z;
    Earth operator-(Earth o) const { return {x - o.x, y - o.y, z - o.z}; }
    double dot(Earth o) const { return x * o.x + y * o.y + z * o.z; }
};
Earth earth(Point p)
{
    constexpr double a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f), toRadians = 3.14159265358979323846 / 180;
    const double latitude = p.latitude * toRadians, longitude = p.longitude * toRadians;
    const double n = a / std::sqrt(1 - e2 * std::sin(latitude) * std::sin(latitude));
    return {n * std::cos(latitude) * std::cos(longitude), n * std::cos(latitude) * std::sin(longitude),
            n * (1 - e2) * std::sin(latitude)};
}
// The ellipsoid's unit normal at a point: straight from its latitude and longitude.
Earth normal(Point p)
{
    constexpr double toRadians = 3.14159265358979323846 / 180;
    const double latitude = p.latitude * toRadians, longitude = p.longitude * toRadians;
    return {std::cos(latitude) * std::cos(longitude), std::cos(latitude) * std::sin(longitude), std::sin(latitude)};
}

// How far the points left out lie at most from the geodesic between the kept
// points around them, measured apart from the simplification's own planes: in
// the earth-centred frame, from the plane through the kept segment's ends and
// the mean of the normals there (which the geodesic leaves by under 2 mm at
// 50 km and a centimetre at 250 km), or from the nearer end past them.
double farthestLeftOut(const std::vector<Point>& points, const std::vector<std::size_t>& kept)
{
    double farthest = 0;
    for (std::size_t k = 1; k < kept.size(); ++k) {
        const Earth from = earth(points[kept[k - 1]]), to = earth(points[kept[k]]), chord = to - from;
        const Earth upHere = normal(points[kept[k - 1]]), upThere = normal(points[kept[k]]);
        const Earth up{upHere.x + upThere.x, upHere.y + upThere.y, upHere.z + upThere.z};
        Earth side{chord.y * up.z - chord.z * up.y, chord.z * up.x - chord.x * up.z, chord.x * up.y - chord.y * up.x};
        const double length = std::sqrt(side.dot(side));
        for (std::size_t i = kept[k - 1] + 1; i < kept[k]; ++i) {
            const Earth p = earth(points[i]), offset = p - from;
            const double along = offset.dot(chord);
            double metres;
            if (!(length > 0) || along <= 0)
                metres = std::sqrt(offset.dot(offset));
            else if (along >= chord.dot(chord))
                metres = std::sqrt((p - to).dot(p - to));
            else
                metres = std::fabs(offset.dot(side)) / length;
            farthest = std::max(farthest, metres);
        }
    }
    return farthest;
}
// The simplification's measure and this one differ by a few millimetres at most.
double withinTolerance(double metres)
{
    return metres * (1 + 1e-4) + 0.005;
}

struct WalkCase {
    const char* name;
    std::size_t points;
    double shortest, longest, turn;  // the walk's steps in metres, and its turns
    double metres;                   // the tolerance
};
void PrintTo(const WalkCase& c, std::ostream* out)
{
    *out << c.name;
}

class SimplifiedWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(SimplifiedWalk, LeavesOutOnlyPointsWithinTheToleranceAndKeepsTheEnds)
{
    const auto& c = GetParam();
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        const auto walk = randomWalk(random, c.points, {116.3f, 39.9f}, c.shortest, c.longest, c.turn);
        const auto kept = simplifiedIndices(walk, c.metres);
        ASSERT_GE(kept.size(), 2u);
        EXPECT_EQ(kept.front(), 0u);
        EXPECT_EQ(kept.back(), walk.size() - 1);
        EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
        EXPECT_LE(farthestLeftOut(walk, kept), withinTolerance(c.metres));
        EXPECT_LT(kept.size(), walk.size()) << "a walk this winding has points to leave out";
    }
}

TEST_P(SimplifiedWalk, FitsAPointLimitByTheSmallestToleranceThatFits)
{
    const auto& c = GetParam();
    std::mt19937 random(8);
    for (int round = 0; round < 10; ++round) {
        const auto walk = randomWalk(random, c.points, {-70.5f, -33.4f}, c.shortest, c.longest, c.turn);
        for (const std::size_t most : {std::size_t{2}, std::size_t{3}, c.points / 10, c.points / 2}) {
            const auto fitted = simplificationWithin(walk, most);
            EXPECT_LE(fitted.indices.size(), most);
            // The same points as the simplification at the tolerance found, so its error is that one's.
            EXPECT_EQ(fitted.indices, simplifiedIndices(walk, fitted.metres));
            EXPECT_LE(farthestLeftOut(walk, fitted.indices), withinTolerance(fitted.metres));
            // Any smaller tolerance keeps more than fit.
            EXPECT_GT(simplifiedIndices(walk, fitted.metres * (1 - 1e-9)).size(), most);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Tracks, SimplifiedWalk,
                         testing::Values(WalkCase{"a walk, few points", 30, 2, 10, 0.5, 3},
                                         WalkCase{"a walk", 2000, 2, 10, 0.5, 3},
                                         WalkCase{"a drive", 3000, 10, 60, 0.1, 10},
                                         WalkCase{"jitter at a stop", 1500, 0.1, 3, 3.14, 2},
                                         WalkCase{"a flight", 200, 500, 1000, 0.05, 50},
                                         // Across many planes: no point limit is too small for it.
                                         WalkCase{"a long drive", 3000, 200, 400, 0.05, 30}));

// Douglas and Peucker's division as plainly as it can be written: every
// stretch's points measured, on the simplification's own plane.
std::vector<std::size_t> plainDivision(const std::vector<Point>& points, double metres)
{
    const auto runs = planeRuns(points);
    EXPECT_EQ(runs.size(), 1u);
    return plainDouglasPeucker(runs.front().plane, metres);
}

// A zigzag whose swings shrink, so that every division peels off one point
// and the plain scans soon cost too much: the rest of the division is found
// on the hull tree, here over a winding walk that turns back on itself too.
TEST(Simplification, FindsOnTheHullsWhatThePlainDivisionFinds)
{
    std::mt19937 random(10);
    for (int round = 0; round < 4; ++round) {
        std::vector<Point> points;
        for (int i = 0; i < 2500; ++i) {
            const double swing = (30 - 10.0 * i / 2500) * (i % 2 ? 1 : -1);
            points.push_back({static_cast<float>(0.1 + 2.0 * i / 111'320), static_cast<float>(0.2 + swing / 110'570)});
        }
        const auto walk = randomWalk(random, 2500, points.back(), 1, 20, 1.5);
        points.insert(points.end(), walk.begin() + 1, walk.end());
        for (const double metres : {1.0, 5.0, 25.0}) {
            const auto kept = simplifiedIndices(points, metres);
            EXPECT_EQ(kept, plainDivision(points, metres)) << round << ", " << metres << " m";
            EXPECT_LE(farthestLeftOut(points, kept), withinTolerance(metres));
        }
        const auto fitted = simplificationWithin(points, 300);
        EXPECT_LE(fitted.indices.size(), 300u);
        // At the tolerance found a stretch measures that tolerance exactly, and the
        // plain division's own formula may give it an ulp more.
        EXPECT_EQ(fitted.indices, plainDivision(points, fitted.metres * (1 + 1e-12)));
    }
}

TEST(Simplification, TakesAStraightLineToItsEndsAndKeepsAZigzag)
{
    std::vector<Point> line, zigzag;
    for (int i = 0; i < 200; ++i) {
        line.push_back({116.3f + 1e-4f * static_cast<float>(i), 39.9f + 0.5e-4f * static_cast<float>(i)});
        // 50 m to either side of a line east.
        zigzag.push_back({116.3f + 1e-4f * static_cast<float>(i), 39.9f + (i % 2 ? 4.5e-4f : 0.0f)});
    }
    EXPECT_EQ(simplifiedIndices(line, 1), (std::vector<std::size_t>{0, 199}));
    EXPECT_EQ(simplifiedIndices(zigzag, 10).size(), 200u);
    EXPECT_EQ(simplifiedIndices(zigzag, 60), (std::vector<std::size_t>{0, 199}));
}

TEST(Simplification, KeepsAnOutAndBackThatTheLineThroughItsEndsWouldHide)
{
    // East 2 km and back along the same parallel: every point lies on the line
    // through the ends, the turn 2 km from either.
    std::vector<Point> outAndBack;
    for (int i = 0; i <= 100; ++i) outAndBack.push_back({116.3f + 2.3e-4f * static_cast<float>(i), 39.9f});
    for (int i = 99; i >= 0; --i) outAndBack.push_back({116.3f + 2.3e-4f * static_cast<float>(i), 39.9f});
    const auto kept = simplifiedIndices(outAndBack, 5);
    EXPECT_LE(farthestLeftOut(outAndBack, kept), withinTolerance(5.0));
    EXPECT_NE(std::find(kept.begin(), kept.end(), 100u), kept.end()) << "the turn";
}

TEST(PlaneRuns, MeasureWithinATenThousandthOfTheGeodesic)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> longitude(-180, 180), latitude(-85, 85);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int round = 0; round < 200; ++round) {
        const Point origin{longitude(random), latitude(random)};
        // Points within about 45 km of the origin, pairs of them near and far apart.
        std::vector<Point> points{origin};
        for (int i = 0; i < 20; ++i) {
            const double north = 0.28 * unit(random), east = 0.28 * unit(random) / std::cos(origin.latitude * 0.0174533);
            points.push_back(
                {origin.longitude + static_cast<float>(east), origin.latitude + static_cast<float>(north)});
            points.push_back({points.back().longitude + 0.001f, points.back().latitude + 0.0007f});
        }
        const auto runs = planeRuns(points);
        ASSERT_EQ(runs.size(), 1u);
        for (std::size_t i = 1; i < points.size(); ++i) {
            const auto& p = runs[0].plane[i - 1];
            const auto& q = runs[0].plane[i];
            const double geodesic = geodesicMetres(points[i - 1], points[i]);
            EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y), geodesic, 1e-4 * geodesic)
                << origin.longitude << ' ' << origin.latitude;
        }
    }
}

// The plane's fast placing gives what the functions themselves give: each
// point taken to the earth-centred frame, turned to the first point's east,
// north and up, and projected from the centre of curvature below it, to
// within 10 µm (its series leave less than a micrometre).
TEST(PlaneRuns, PlacePointsAsTheFunctionsThemselvesWould)
{
    std::mt19937 random(13);
    std::uniform_real_distribution<float> longitude(-180, 180), latitude(-80, 80);
    std::uniform_real_distribution<double> unit(-1, 1);
    constexpr double toRadians = 3.14159265358979323846 / 180;
    for (int round = 0; round < 100; ++round) {
        const Point origin{longitude(random), latitude(random)};
        std::vector<Point> points{origin};
        for (int i = 0; i < 50; ++i)
            points.push_back({origin.longitude + static_cast<float>(0.28 * unit(random) /
                                                                    std::cos(origin.latitude * toRadians)),
                              origin.latitude + static_cast<float>(0.28 * unit(random))});
        const auto runs = planeRuns(points);
        ASSERT_EQ(runs.size(), 1u);
        const Earth o = earth(origin), up = normal(origin);
        const double lambda = origin.longitude * toRadians, phi = origin.latitude * toRadians;
        const Earth east{-std::sin(lambda), std::cos(lambda), 0};
        const Earth north{-std::sin(phi) * std::cos(lambda), -std::sin(phi) * std::sin(lambda), std::cos(phi)};
        const double radius = 6378137.0 / std::sqrt(1 - 0.00669437999014 * std::sin(phi) * std::sin(phi));
        for (std::size_t i = 0; i < points.size(); ++i) {
            const Earth offset = earth(points[i]) - o;
            const double scale = radius / (radius + offset.dot(up));
            EXPECT_NEAR(runs[0].plane[i].x, offset.dot(east) * scale, 1e-5) << origin.longitude << ' ' << origin.latitude;
            EXPECT_NEAR(runs[0].plane[i].y, offset.dot(north) * scale, 1e-5) << origin.longitude << ' ' << origin.latitude;
        }
    }
}

// A geodesic on a plane run is a straight line: a point 3 m off one, at the
// far side of the run from its first point, is measured 3 m off.
TEST(PlaneRuns, LayAGeodesicStraight)
{
    // North along the meridian 30 km east of the run's first point, which lies on the meridian 10.0.
    std::vector<Point> points{{10.0f, 40.0f}};
    const float east = 10.0f + 30'000.0f / 85'390;
    for (int i = 0; i <= 40; ++i) points.push_back({east, 39.8f + 0.01f * static_cast<float>(i)});
    const auto runs = planeRuns(points);
    ASSERT_EQ(runs.size(), 1u);
    const auto& plane = runs[0].plane;
    for (std::size_t i = 2; i + 1 < plane.size(); ++i)
        EXPECT_LT(segmentDistance(plane[i], plane[1], plane.back()), 0.005) << i;
    // 3 m east of the meridian, halfway along.
    auto off = points;
    off[21].longitude += static_cast<float>(3.0 / 85'390);
    const double metres = geodesicMetres(points[21], off[21]);
    const auto offPlane = planeRuns(off)[0].plane;
    EXPECT_NEAR(segmentDistance(offPlane[21], offPlane[1], offPlane.back()), metres, 0.005);
}

TEST(PlaneRuns, BeginAnewPastTheirReachAndShareTheirJoints)
{
    // 300 km north along a meridian.
    std::vector<Point> points;
    for (int i = 0; i <= 60; ++i) points.push_back({10.0f, 40.0f + 0.045f * static_cast<float>(i)});
    const auto runs = planeRuns(points);
    ASSERT_GE(runs.size(), 6u);
    for (std::size_t r = 1; r < runs.size(); ++r)
        EXPECT_EQ(runs[r].first, runs[r - 1].first + runs[r - 1].plane.size() - 1);
}

// The wide instructions place every point where the base ones do, to the
// last bit: on walks of every length near a multiple of the lanes, far from
// the equator, and on a drive long enough to take many runs and to place
// points outside the window of the series.
TEST(PlaneRuns, PlaceAlikeWithEveryInstructionSet)
{
    std::vector<Instructions> wider;
    for (const Instructions instructions : {Instructions::avx2, Instructions::avx512})
        if (instructions <= widestInstructions()) wider.push_back(instructions);
    if (wider.empty()) GTEST_SKIP() << "this processor has no wider instructions to compare";
    std::mt19937 random(29);
    std::vector<std::vector<Point>> tracks;
    for (const std::size_t points : {1u, 2u, 7u, 9u, 255u, 257u, 1001u})
        tracks.push_back(randomWalk(random, points, {116.3f, 39.9f}, 1, 12, 0.4));
    tracks.push_back(randomWalk(random, 600, {25.0f, 81.5f}, 20, 80, 0.3));
    tracks.push_back(randomWalk(random, 3000, {-70.5f, -33.4f}, 200, 400, 0.05));
    for (const auto& track : tracks) {
        const auto base = planeRuns(track, Instructions::base);
        for (const Instructions instructions : wider) {
            const auto runs = planeRuns(track, instructions);
            ASSERT_EQ(runs.size(), base.size()) << track.size() << " points, set " << int(instructions);
            for (std::size_t r = 0; r < runs.size(); ++r) {
                ASSERT_EQ(runs[r].first, base[r].first);
                ASSERT_EQ(runs[r].plane.size(), base[r].plane.size());
                for (std::size_t i = 0; i < runs[r].plane.size(); ++i) {
                    EXPECT_EQ(runs[r].plane[i].x, base[r].plane[i].x) << track.size() << " points, run " << r << ", " << i;
                    EXPECT_EQ(runs[r].plane[i].y, base[r].plane[i].y) << track.size() << " points, run " << r << ", " << i;
                }
            }
        }
    }
}

// Stretches longer than a run are measured in the earth-centred frame, and a
// run's joint is no point the simplification must keep.
TEST(Simplification, MeasuresAcrossPlaneRuns)
{
    // 600 km north along a meridian, a point of it 3 m east halfway.
    std::vector<Point> points;
    for (int i = 0; i <= 120; ++i) points.push_back({10.0f, 40.0f + 0.045f * static_cast<float>(i)});
    ASSERT_GT(planeRuns(points).size(), 10u);
    EXPECT_EQ(simplifiedIndices(points, 0.01), (std::vector<std::size_t>{0, 120}));
    EXPECT_EQ(simplificationWithin(points, 2).indices, (std::vector<std::size_t>{0, 120}));
    points[60].longitude += static_cast<float>(3.0 / 82'000);
    const double off = geodesicMetres({10.0f, points[60].latitude}, points[60]);
    ASSERT_NEAR(off, 3, 0.5);
    EXPECT_EQ(simplifiedIndices(points, off - 0.02), (std::vector<std::size_t>{0, 60, 120}));
    EXPECT_EQ(simplifiedIndices(points, off + 0.02), (std::vector<std::size_t>{0, 120}));
    const auto fitted = simplificationWithin(points, 2);
    EXPECT_EQ(fitted.indices, (std::vector<std::size_t>{0, 120}));
    EXPECT_NEAR(fitted.metres, off, 0.02);
}

}  // namespace
}  // namespace kld2kml
