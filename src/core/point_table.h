#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kld2kml {

// The converted points of one run, row by row. Row 0 is never written; each
// track's rows follow those of the tracks before it, so the row numbers run on
// across the tracks of a file. A row keeps the two converted values and its
// cells are formed from them: column 0 the row's own index, column 1 the
// longitude text, column 2 the latitude text.
class PointTable {
public:
    struct Point {
        float longitude;
        float latitude;
    };

    std::size_t rowCount() const { return points_.size() + 1; }
    void reset() { points_.clear(); }
    // Appends one row and returns its number.
    std::size_t append(Point point)
    {
        points_.push_back(point);
        return points_.size();
    }
    // The point of a written row (1 … rowCount() − 1).
    const Point& point(std::size_t row) const { return points_.at(row - 1); }
    std::string cell(std::size_t column, std::size_t row) const;

private:
    std::vector<Point> points_;
};

}  // namespace kld2kml
