#pragma once

// The GPX 1.1 writer: a track of the tracks, each a segment.

#include <span>
#include <string>
#include <string_view>

#include "formats/document_format.h"

namespace kld2kml {

// The GPX 1.1 document of `tracks`, named `name`: the name, the datum's note
// (datumNote, none for WGS-84) as its description and the bounds of all
// points in the metadata, then a track with one segment for each track.
// Points are placed as mapPosition places them; numbers are their shortest
// text; every line ends in CR LF, as the KML document's do.
std::string gpxDocument(std::string_view name, std::span<const DocumentTrack> tracks, Datum datum = Datum::wgs84);

}  // namespace kld2kml
