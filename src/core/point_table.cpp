/*
 * Forms a cell's text from a kept row: its index, or its longitude or latitude through
 * formatCoordinate.
 */
#include "point_table.h"

#include <stdexcept>

#include "coordinate_text.h"

namespace kld2kml {

std::string PointTable::cell(std::size_t column, std::size_t row) const
{
    // Row 0, rows let go and any column past 2 give empty text.
    if (!holds(row) || column > 2) return {};
    switch (column) {
    case 0:
        return std::to_string(row);
    case 1:
        return formatCoordinate(point(row).longitude);
    default:
        return formatCoordinate(point(row).latitude);
    }
}

}  // namespace kld2kml
