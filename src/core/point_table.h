#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kld2kml {

// The converted points of one run, row by row. Row 0 is never written; each
// track's rows follow those of the tracks before it, so the row numbers run on
// across the tracks of a file. Only the current track's rows are kept: a
// track's rows are let go when the next track begins, and their numbers stay
// taken. A row keeps the two converted values and its cells are formed from
// them: column 0 the row's own index, column 1 the longitude text, column 2
// the latitude text.
class PointTable {
public:
    struct Point {
        float longitude;
        float latitude;
    };

    std::size_t rowCount() const { return firstRow_ + points_.size(); }
    void reset()
    {
        points_.clear();
        firstRow_ = 1;
    }
    // The next track's rows begin: those before are let go.
    void beginTrack(std::size_t points)
    {
        firstRow_ += points_.size();
        points_.clear();
        points_.reserve(points);
    }
    // Appends one row and returns its number.
    std::size_t append(Point point)
    {
        points_.push_back(point);
        return rowCount() - 1;
    }
    // Whether the row's values are still kept (a row of the current track).
    bool holds(std::size_t row) const { return row >= firstRow_ && row < rowCount(); }
    // The point of a kept row.
    const Point& point(std::size_t row) const { return points_.at(row - firstRow_); }
    // A cell's text; empty for row 0 and for rows no longer kept.
    std::string cell(std::size_t column, std::size_t row) const;

private:
    std::vector<Point> points_;
    std::size_t firstRow_ = 1;
};

}  // namespace kld2kml
