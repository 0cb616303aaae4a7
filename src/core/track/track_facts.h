#pragma once

// What can be told of a track's points: their box and their length.

#include <cstddef>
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

// The length in metres of the shortest path between two points on the WGS-84
// ellipsoid.
double geodesicMetres(PointTable::Point from, PointTable::Point to);
// The length in metres of a track: the geodesics from each point to the next, added up.
double trackMetres(std::span<const PointTable::Point> points);

// What can be told of a track without writing it.
struct TrackFacts {
    std::size_t points;
    double metres;
    std::optional<BoundingBox> bounds;
};
TrackFacts trackFacts(std::span<const PointTable::Point> points);

}  // namespace kld2kml
