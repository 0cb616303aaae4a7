#pragma once

// The simplification of a track's points: the points kept so that every one left out lies within a tolerance of the kept line.

#include <cstddef>
#include <span>
#include <vector>

#include "track/instructions.h"
#include "track/point_table.h"

namespace kld2kml {

// A point on a plane, in metres east and north.
struct PlanePoint {
    double x;
    double y;
};

// A run of a track's points laid on the gnomonic plane of the run's first
// point (the plane touching the WGS-84 ellipsoid there, points projected onto
// it from the centre of curvature below): within 50 km of that point a
// geodesic lies within 2 mm of the straight line between its ends, so a run
// ends before the first point farther off, and the next run begins at the
// point before it.
struct PlaneRun {
    std::size_t first;              // the index of its first point in the track
    std::vector<PlanePoint> plane;  // its points, from `first` on, on its plane
};
// The track's points in runs that each lie within 50 km of their first point.
// Its points are placed with the instructions given, the same to the last bit with any.
std::vector<PlaneRun> planeRuns(std::span<const PointTable::Point> points,
                                Instructions instructions = widestInstructions());
// The distance from `point` to the segment from `from` to `to` on a plane.
double segmentDistance(PlanePoint point, PlanePoint from, PlanePoint to);

// The indices, in order, of the points kept by Douglas and Peucker's
// division of the track into the segments that leave no point farther than
// `metres` from them: the first and last point always stay. A stretch that
// one plane run holds is measured on its plane, a longer one in the
// earth-centred frame. The farthest point of a stretch is found on the
// convex hulls of a tree of its points, in time near n log n however the
// divisions fall, where the plain method takes time n squared when each
// division peels off one point.
std::vector<std::size_t> simplifiedIndices(std::span<const PointTable::Point> points, double metres);

// The smallest tolerance whose simplification keeps at most `most` points
// (at least 2), and the indices it keeps: with as many points or fewer, all
// of them at tolerance 0.
struct FittedSimplification {
    double metres;
    std::vector<std::size_t> indices;
};
FittedSimplification simplificationWithin(std::span<const PointTable::Point> points, std::size_t most);

}  // namespace kld2kml
