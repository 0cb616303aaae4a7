/*
 * Tests what cleanTrack leaves of a track under each rule a TrackCleaning asks for. A
 * parameterized suite passes each CleaningCase through cleanTrack and checks three things: the
 * points left, where the parts start, and whether the track counts as split. The asking helper
 * builds a TrackCleaning with only the rules that a lambda sets. Two further tests check the
 * effects that cleanTrack reports, one per rule in the rules' own order, and check that
 * partsMetres leaves out the leaps between parts.
 */
#include "track/track_cleaning.h"

#include <gtest/gtest.h>

#include <vector>

#include "track/track_facts.h"

namespace kld2kml {

// Points are the same when both their values are: found by the vectors' comparison.
bool operator==(PointTable::Point one, PointTable::Point other)
{
    // Compared exactly: the expected points come from the same at() calls as the input, so the
    // kept points must come through bit for bit.
    return one.longitude == other.longitude && one.latitude == other.latitude;
}

namespace {

using Point = PointTable::Point;

// Points near a park, `east` and `north` in steps of about 8.5 m and 11.1 m.
Point at(float east, float north)
{
    // For example, at(240, 0) lies 240 steps east, about 2 km away, which the gap cases measure
    // against a splitGap of 500 m.
    return {116.3f + 1e-4f * east, 39.9f + 1e-4f * north};
}

// Gives n points one step apart along one parallel, a straight line; line(1003) has three points
// more than the 1000 that the overflow case keeps.
std::vector<Point> line(int points)
{
    std::vector<Point> line;
    for (int i = 0; i < points; ++i) line.push_back(at(static_cast<float>(i), 0));
    return line;
}

// expected holds the points that must remain. partStarts holds the indices into expected where
// each part after the first begins, and it is empty when there is no split.
struct CleaningCase {
    const char* name;
    std::vector<Point> points;
    // In every case the last pointsPastEnd points are kZero, and dropMissing removes exactly
    // those.
    unsigned pointsPastEnd;
    TrackCleaning cleaning;
    std::vector<Point> expected;
    std::vector<std::size_t> partStarts;
};
// Lets gtest name a failing case by its name rather than by its bytes.
void PrintTo(const CleaningCase& c, std::ostream* out)
{
    *out << c.name;
}

class Cleaning : public testing::TestWithParam<CleaningCase> {};

TEST_P(Cleaning, LeavesTheTrackItShould)
{
    const auto& c = GetParam();
    const CleanTrack track = cleanTrack(c.points, c.pointsPastEnd, c.cleaning);
    EXPECT_TRUE(track.points == c.expected) << track.points.size() << " points";
    EXPECT_EQ(track.partStarts, c.partStarts);
    // split is set whenever splitGap is asked, even when no gap is found, as the "no gap, split
    // asked" case shows.
    EXPECT_EQ(track.split, c.cleaning.splitGap.has_value());
}

// A captureless lambda converts to this function pointer, so each case sets its own rules in a
// lambda on a default TrackCleaning.
TrackCleaning asking(void (*set)(TrackCleaning&))
{
    TrackCleaning cleaning;
    set(cleaning);
    return cleaning;
}

const Point A = at(0, 0), B = at(1, 0), C = at(2, 0), D = at(3, 0), E = at(4, 0);
const Point kZero{-0.0974972f, -0.0630395f};  // (0, 0) read with the default corrections

// In the spike cases, at(1, 45) lies about 500 m north, past a dropSpikes of 100. In the zigzags,
// the north points lie about 22 m off the line: they are kept at a tolerance of 5 m and dropped at
// 30 m.
INSTANTIATE_TEST_SUITE_P(
    Rules, Cleaning,
    testing::Values(
        CleaningCase{"nothing asked", {A, A, kZero}, 1, {}, {A, A, kZero}, {}},
        CleaningCase{"a cut file", {A, B, kZero, kZero}, 2, asking([](auto& c) { c.dropMissing = true; }), {A, B}, {}},
        CleaningCase{"a cut file, all of it", {kZero}, 1, asking([](auto& c) { c.dropMissing = true; }), {}, {}},
        CleaningCase{
            "past the slot's room", line(1003), 0, asking([](auto& c) { c.dropOverflow = true; }), line(1000), {}},
        CleaningCase{
            "repeats", {A, A, B, B, B, A, C}, 0, asking([](auto& c) { c.dropRepeats = true; }), {A, B, A, C}, {}},
        // 500 m north of neighbours 8.5 m apart.
        CleaningCase{
            "a spike", {A, B, at(1.5f, 45), C, D}, 0, asking([](auto& c) { c.dropSpikes = 100; }), {A, B, C, D}, {}},
        // 50 m on, then 50 m north: its neighbours are 70 m apart.
        CleaningCase{"a corner is no spike",
                     {A, at(6, 0), at(6, 4.5f), at(6, 9)},
                     0,
                     asking([](auto& c) { c.dropSpikes = 30; }),
                     {A, at(6, 0), at(6, 4.5f), at(6, 9)},
                     {}},
        CleaningCase{"the ends are no spikes",
                     {at(0, 45), A, B, at(1, 45)},
                     0,
                     asking([](auto& c) { c.dropSpikes = 100; }),
                     {at(0, 45), A, B, at(1, 45)},
                     {}},
        // One pass: two spikes side by side are each other's neighbour.
        CleaningCase{"a spike twice over",
                     {A, B, at(1, 45), at(1, 45), C},
                     0,
                     asking([](auto& c) { c.dropSpikes = 100; }),
                     {A, B, at(1, 45), at(1, 45), C},
                     {}},
        CleaningCase{"repeats before spikes",
                     {A, B, at(1, 45), at(1, 45), C},
                     0,
                     asking([](auto& c) {
                         c.dropSpikes = 100;
                         // Whichever order these are set in, repeats run first: the doubled spike
                         // becomes one point, and its neighbours B and C then show it as a spike.
                         c.dropRepeats = true;
                     }),
                     {A, B, C},
                     {}},
        CleaningCase{"a straight line", line(50), 0, asking([](auto& c) { c.simplify = 1; }), {A, at(49, 0)}, {}},
        CleaningCase{"a zigzag",
                     {A, at(1, 2), C, at(3, 2), E},
                     0,
                     asking([](auto& c) { c.simplify = 5; }),
                     {A, at(1, 2), C, at(3, 2), E},
                     {}},
        CleaningCase{"a zigzag, loosely",
                     {A, at(1, 2), C, at(3, 2), E},
                     0,
                     asking([](auto& c) { c.simplify = 30; }),
                     {A, E},
                     {}},
        // 2 km east between C and the next point.
        CleaningCase{"a gap",
                     {A, B, C, at(240, 0), at(241, 0)},
                     0,
                     asking([](auto& c) { c.splitGap = 500; }),
                     {A, B, C, at(240, 0), at(241, 0)},
                     {3}},
        CleaningCase{"a gap before a lone point",
                     {A, B, at(240, 0)},
                     0,
                     asking([](auto& c) { c.splitGap = 500; }),
                     {A, B, at(240, 0)},
                     {2}},
        CleaningCase{"no gap, split asked", {A, B}, 0, asking([](auto& c) { c.splitGap = 500; }), {A, B}, {}},
        CleaningCase{"each part simplified",
                     {A, B, C, D, at(240, 0), at(241, 0), at(242, 0)},
                     0,
                     asking(
                         [](auto& c) {
                             c.simplify = 1;
                             c.splitGap = 500;
                         }),
                     {A, D, at(240, 0), at(242, 0)},
                     {2}},
        CleaningCase{"at most 2 points a part",
                     {A, at(1, 2), C, at(3, 2), E, at(240, 0)},
                     0,
                     asking(
                         [](auto& c) {
                             // maxPoints holds per part: the five-point zigzag keeps only A and E,
                             // and the lone far point makes a part of its own.
                             c.maxPoints = 2;
                             c.splitGap = 500;
                         }),
                     {A, E, at(240, 0)},
                     {2}}));

// maxPoints is set first here, yet its effect comes last, after asRead, dropMissing and
// dropRepeats.
TEST(Cleaning, TellsEachRulesEffectInTheRulesOrder)
{
    TrackCleaning cleaning;
    cleaning.maxPoints = 2;
    cleaning.dropRepeats = true;
    cleaning.dropMissing = true;
    const std::vector<Point> points{A, A, B, C, D, kZero};
    std::vector<CleaningEffect> effects;
    const auto track = cleanTrack(points, 1, cleaning, &effects);
    ASSERT_EQ(effects.size(), 4u);
    EXPECT_EQ(effects[0].rule, CleaningRule::asRead);
    // The counts run 6 points as read, 5 once the kZero past the end goes, 4 once the repeated A
    // goes, then 2 under maxPoints.
    EXPECT_EQ(effects[0].points, 6u);
    EXPECT_DOUBLE_EQ(effects[0].metres, trackMetres(points));
    EXPECT_EQ(effects[1].rule, CleaningRule::dropMissing);
    EXPECT_EQ(effects[1].points, 5u);
    EXPECT_EQ(effects[2].rule, CleaningRule::dropRepeats);
    EXPECT_EQ(effects[2].points, 4u);
    EXPECT_EQ(effects[3].rule, CleaningRule::maxPoints);
    EXPECT_EQ(effects[3].points, 2u);
    // The two points kept are the ends A and D, so the length is one geodesic.
    EXPECT_DOUBLE_EQ(effects[3].metres, geodesicMetres(A, D));
    EXPECT_EQ(track.points.size(), 2u);
}

TEST(Cleaning, MeasuresASplitTrackWithoutItsGaps)
{
    const std::vector<Point> points{A, B, at(240, 0), at(241, 0)};
    // The leap from B to at(240, 0), about 2 km, is not counted.
    EXPECT_DOUBLE_EQ(partsMetres(points, std::vector<std::size_t>{2}),
                     geodesicMetres(A, B) + geodesicMetres(at(240, 0), at(241, 0)));
}

}  // namespace
}  // namespace kld2kml
