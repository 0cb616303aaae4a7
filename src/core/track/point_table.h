#pragma once

// The point table: the converted points of a run, track by track.

#include <cstddef>
#include <span>
#include <vector>

namespace kld2kml {

// The converted points of the track being converted, row by row from 1 (row
// 0 is never written): each track's rows begin again at 1, the rows of the
// track before let go. A row keeps the two converted values.
class PointTable {
public:
    struct Point {
        float longitude;
        float latitude;
    };

    std::size_t rowCount() const { return 1 + points_.size(); }
    void reset() { points_.clear(); }
    // The next track's rows begin: those before are let go.
    void beginTrack(std::size_t points)
    {
        points_.clear();
        points_.reserve(points);
    }
    // Appends one row and returns its number.
    std::size_t append(Point point)
    {
        points_.push_back(point);
        return points_.size();
    }
    // The point of row `row`.
    const Point& point(std::size_t row) const { return points_.at(row - 1); }
    // The points of rows 1 on, in order.
    std::span<const Point> points() const { return points_; }

private:
    std::vector<Point> points_;
};

}  // namespace kld2kml
