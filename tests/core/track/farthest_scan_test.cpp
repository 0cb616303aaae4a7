#include "track/farthest_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace kld2kml {
namespace {

// The instruction sets this processor has, the base first.
std::vector<Instructions> availableInstructions()
{
    std::vector<Instructions> available;
    for (const Instructions instructions : {Instructions::base, Instructions::avx2, Instructions::avx512})
        if (instructions <= widestInstructions()) available.push_back(instructions);
    return available;
}

// Every instruction set finds the very point one at a time finds, with the
// very same distance: the first of the farthest when several tie, for every
// count of points (so that each wide loop's last lanes and the points after
// them are met), with points past either end of the segment and beside it.
TEST(FarthestScan, EveryInstructionSetFindsTheSamePoint)
{
    const auto available = availableInstructions();
    if (available.size() < 2) GTEST_SKIP() << "this processor has no wider instructions to compare";
    struct Case {
        const char* name;
        double spread;  // how far the points lie from the segment's middle, in metres
        int distinct;   // how many different points there are: few, so that distances tie
        PlanePoint from, to;
    };
    const Case cases[] = {
        {"beside a long segment", 40, 1'000'000, {-5'000, 10}, {5'000, -30}},
        {"past both ends of a short one", 400, 1'000'000, {-20, 3}, {25, -4}},
        {"few points, distances tied", 50, 3, {-100, 0}, {100, 0}},
        {"every point the same", 50, 1, {-100, 0}, {100, 0}},
        {"a segment of no length", 50, 1'000'000, {7, 7}, {7, 7}},
        // The lanes past the last point hold nothing that could win.
        {"far from the plane's origin", 60, 1'000'000, {30'000, 20'000}, {30'300, 20'100}},
    };
    std::mt19937 random(17);
    for (const auto& c : cases) {
        std::uniform_real_distribution<double> offset(-c.spread, c.spread);
        std::vector<PlanePoint> pool;
        const PlanePoint middle{(c.from.x + c.to.x) / 2, (c.from.y + c.to.y) / 2};
        for (int k = 0; k < std::min(c.distinct, 200); ++k)
            pool.push_back({middle.x + offset(random), middle.y + offset(random)});
        std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
        const Segment segment(c.from, c.to);
        for (std::size_t count = 0; count <= 70; ++count) {
            std::vector<PlanePoint> points;
            for (std::size_t i = 0; i < count; ++i) points.push_back(pool[pick(random)]);
            const Farthest one = farthestFrom(segment, points, Instructions::base);
            if (count > 0) {
                EXPECT_EQ(one.scaled, segment.scaledDistance(points[one.at])) << c.name;
            }
            for (const Instructions instructions : available) {
                const Farthest wide = farthestFrom(segment, points, instructions);
                EXPECT_EQ(wide.at, one.at) << c.name << ", " << count << " points, set " << int(instructions);
                EXPECT_EQ(wide.scaled, one.scaled) << c.name << ", " << count << " points, set " << int(instructions);
            }
        }
    }
}

}  // namespace
}  // namespace kld2kml
