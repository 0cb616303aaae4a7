#pragma once

// Where the map formats put a point: the converted latitude and the longitude wrapped into range.

#include <cstddef>
#include <vector>

#include "formats/document_format.h"
#include "track/point_table.h"

namespace kld2kml {

// Where a map format (GPX, GeoJSON) puts point `index` (from 0) of a track:
// the latitude as converted, the longitude wrapped into [-180, 180). A
// latitude outside [-90, 90] is on no map: it fails, naming the track's
// number, the point's (from 1) and the latitude.
PointTable::Point mapPosition(const DocumentTrack& track, std::size_t index);
// The map positions of all of a track's points, in order.
std::vector<PointTable::Point> mapPositions(const DocumentTrack& track);

}  // namespace kld2kml
