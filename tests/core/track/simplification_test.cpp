#include "track/simplification.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <random>
#include <vector>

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

// How far the points left out lie at most from the segment of the kept
// points around them, on the plane runs' planes; and whether the first and
// last point are kept.
double farthestLeftOut(const std::vector<Point>& points, const std::vector<std::size_t>& kept)
{
    const auto runs = planeRuns(points);
    double farthest = 0;
    for (std::size_t k = 1; k < kept.size(); ++k) {
        // Each kept segment lies within one run: a run's joints are kept.
        const PlaneRun* run = nullptr;
        for (const auto& candidate : runs)
            if (candidate.first <= kept[k - 1] && kept[k] < candidate.first + candidate.plane.size()) run = &candidate;
        if (!run) return INFINITY;
        const auto at = [&](std::size_t i) { return run->plane[i - run->first]; };
        for (std::size_t i = kept[k - 1] + 1; i < kept[k]; ++i)
            farthest = std::max(farthest, segmentDistance(at(i), at(kept[k - 1]), at(kept[k])));
    }
    return farthest;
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
        EXPECT_LE(farthestLeftOut(walk, kept), c.metres + 1e-6);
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
            EXPECT_LE(farthestLeftOut(walk, fitted.indices), fitted.metres + 1e-6);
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
                                         WalkCase{"a flight", 200, 500, 1000, 0.05, 50}));

// Douglas and Peucker's division as plainly as it can be written: every
// stretch's points measured, on the simplification's own plane.
std::vector<std::size_t> plainDivision(const std::vector<Point>& points, double metres)
{
    const auto runs = planeRuns(points);
    EXPECT_EQ(runs.size(), 1u);
    const auto& plane = runs.front().plane;
    std::vector<std::size_t> kept{0, plane.size() - 1};
    std::vector<std::pair<std::size_t, std::size_t>> stretches{{0, plane.size() - 1}};
    while (!stretches.empty()) {
        const auto [lo, hi] = stretches.back();
        stretches.pop_back();
        double farthest = -1;
        std::size_t at = lo;
        for (std::size_t i = lo + 1; i < hi; ++i) {
            const double distance = segmentDistance(plane[i], plane[lo], plane[hi]);
            if (distance > farthest) farthest = distance, at = i;
        }
        if (!(farthest > metres)) continue;
        kept.push_back(at);
        stretches.push_back({lo, at});
        stretches.push_back({at, hi});
    }
    std::sort(kept.begin(), kept.end());
    return kept;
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
            EXPECT_LE(farthestLeftOut(points, kept), metres + 1e-6);
        }
        const auto fitted = simplificationWithin(points, 300);
        EXPECT_LE(fitted.indices.size(), 300u);
        EXPECT_EQ(fitted.indices, plainDivision(points, fitted.metres));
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
    EXPECT_LE(farthestLeftOut(outAndBack, kept), 5.0);
    EXPECT_NE(std::find(kept.begin(), kept.end(), 100u), kept.end()) << "the turn";
}

TEST(PlaneRuns, MeasureWithinAThousandthOfTheGeodesic)
{
    std::mt19937 random(9);
    std::uniform_real_distribution<float> longitude(-180, 180), latitude(-85, 85);
    std::uniform_real_distribution<double> unit(-1, 1);
    for (int round = 0; round < 200; ++round) {
        const Point origin{longitude(random), latitude(random)};
        // Points within about 200 km of the origin, pairs of them near and far apart.
        std::vector<Point> points{origin};
        for (int i = 0; i < 20; ++i) {
            const double north = 1.2 * unit(random), east = 1.2 * unit(random) / std::cos(origin.latitude * 0.0174533);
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
            EXPECT_NEAR(std::hypot(p.x - q.x, p.y - q.y), geodesic, 1e-3 * geodesic)
                << origin.longitude << ' ' << origin.latitude;
        }
    }
}

TEST(PlaneRuns, BeginAnewPastTheirReachAndShareTheirJoints)
{
    // 600 km north along a meridian.
    std::vector<Point> points;
    for (int i = 0; i <= 60; ++i) points.push_back({10.0f, 40.0f + 0.09f * static_cast<float>(i)});
    const auto runs = planeRuns(points);
    ASSERT_EQ(runs.size(), 3u);
    for (std::size_t r = 1; r < runs.size(); ++r)
        EXPECT_EQ(runs[r].first, runs[r - 1].first + runs[r - 1].plane.size() - 1);
    const auto kept = simplifiedIndices(points, 100);
    EXPECT_EQ(kept.size(), 4u);  // the ends and the joints
}

}  // namespace
}  // namespace kld2kml
