#pragma once

// What can be told of a track's points: their box and their length.

#include <cstddef>
#include <limits>
#include <optional>
#include <span>

#include "track/point_table.h"

namespace kld2kml {

// The least and greatest latitude and longitude of some points, in degrees.
struct BoundingBox {
    float minLatitude;
    float minLongitude;
    float maxLatitude;
    float maxLongitude;
};

// The box of the points; nullopt when there are none.
std::optional<BoundingBox> boundingBox(std::span<const PointTable::Point> points);
// The box that holds both boxes.
BoundingBox enclosingBox(const BoundingBox& one, const BoundingBox& other);
// The same where either may be none: then the other, or none.
std::optional<BoundingBox> enclosingBox(const std::optional<BoundingBox>& one, const std::optional<BoundingBox>& other);

// The length in metres of the shortest path between two points on the WGS-84
// ellipsoid.
double geodesicMetres(PointTable::Point from, PointTable::Point to);
// The length in metres of a track: the geodesics from each point to the next, added up.
double trackMetres(std::span<const PointTable::Point> points);

// The same length for a track whose points come a run at a time: after
// every point has been added, the very sum trackMetres gives.
class TrackLength {
public:
    // Adds the segments to and along `points`, the track's next points.
    void add(std::span<const PointTable::Point> points);
    double metres() const { return metres_; }

    // The middle latitude whose sine and cosine were last taken afresh
    // (none yet: NaN), and those two.
    struct Middles {
        double base = std::numeric_limits<double>::quiet_NaN();
        double sinBase = 0, cosBase = 1;
    };

private:
    double metres_ = 0;
    PointTable::Point last_{};
    bool started_ = false;
    Middles middles_;
};

// What can be told of a track without writing it.
struct TrackFacts {
    std::size_t points;
    double metres;
    std::optional<BoundingBox> bounds;
};
TrackFacts trackFacts(std::span<const PointTable::Point> points);

}  // namespace kld2kml
