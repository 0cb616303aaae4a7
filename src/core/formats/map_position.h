#pragma once

// Where the map formats put a point: the converted latitude and the longitude wrapped into range.

#include <cstddef>
#include <span>
#include <vector>

#include "formats/document_format.h"
#include "track/point_table.h"

namespace kld2kml {

// Where a map format (GPX, GeoJSON) puts point `index` (from 0) of a track:
// the latitude as converted, the longitude wrapped into [-180, 180). A
// latitude outside [-90, 90] is on no map: it fails, naming the track's
// number, the point's (from 1) and the latitude.
PointTable::Point mapPosition(const DocumentTrack& track, std::size_t index);
// The same for `point`, point `index` (from 0) of track number `track`.
PointTable::Point mapPosition(std::size_t track, std::size_t index, PointTable::Point point);
// The map positions of all of a track's points, in order.
std::vector<PointTable::Point> mapPositions(const DocumentTrack& track);
// The map positions of a run of track `track`'s points, the first of them its
// point `first` (from 0), in `positions` (cleared first).
void mapPositions(std::size_t track, std::size_t first, std::span<const PointTable::Point> points,
                  std::vector<PointTable::Point>& positions);

}  // namespace kld2kml
