#pragma once

// The GeoJSON writer: a feature collection of the tracks.

#include <span>
#include <string>
#include <string_view>

#include "formats/document_format.h"

namespace kld2kml {

// The GeoJSON document of `tracks`: a feature collection named `name` with a
// feature for each track, its line of [longitude, latitude] (a point for a
// one-point track) and as properties its name, number, point count and
// length in metres; positions not in WGS-84 are told by the foreign members
// "datum" (datumName) and "description" (datumNote). Points are placed as mapPosition places them; numbers are
// their shortest text; every line ends in CR LF.
std::string geojsonDocument(std::string_view name, std::span<const DocumentTrack> tracks, Datum datum = Datum::wgs84);

}  // namespace kld2kml
