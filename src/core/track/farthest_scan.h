#pragma once

// The farthest of a stretch of plane points from a segment, measured several points at a time where the processor can.

#include <cstddef>
#include <optional>
#include <span>

#include "track/instructions.h"
#include "track/simplification.h"

namespace kld2kml {

// The squared distance of a point from a segment, its direction and squared
// length taken once for all the points measured against it.
struct Segment {
    PlanePoint from, to;
    double dx, dy, squared;
    Segment(PlanePoint a, PlanePoint b) : from(a), to(b), dx(b.x - a.x), dy(b.y - a.y), squared(dx * dx + dy * dy) {}
    // The squared distance times the squared length (or the squared
    // distance itself for a segment of no length): it orders the points as
    // their distances do, without a division for each.
    double scaledDistance(PlanePoint p) const
    {
        const double px = p.x - from.x, py = p.y - from.y;
        const double along = px * dx + py * dy;
        if (squared == 0) return px * px + py * py;
        if (along <= 0) return (px * px + py * py) * squared;
        if (along >= squared) {
            const double qx = p.x - to.x, qy = p.y - to.y;
            return (qx * qx + qy * qy) * squared;
        }
        const double across = px * dy - py * dx;
        return across * across;
    }
    double metresOf(double scaled) const;
    // Whether a scaled distance puts its point farther than `metres` (above
    // zero) from the segment, where that is plain without its distance in
    // metres: by a margin ten million times the rounding of either side.
    std::optional<bool> plainlyFartherThan(double scaled, double metres) const;
};

// The point of `points` farthest from a segment, the first of them if several
// are, and its scaled distance: `at` is its index in `points`, and with no
// point the distance is -1.
struct Farthest {
    double scaled;
    std::size_t at;
};
Farthest farthestFrom(const Segment& segment, std::span<const PlanePoint> points,
                      Instructions instructions = widestInstructions());

}  // namespace kld2kml
