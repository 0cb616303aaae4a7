#pragma once

// The GPX 1.1 writer: a track of the tracks, each a segment, or a segment for each of its parts.

#include <span>
#include <string>
#include <string_view>

#include "formats/document_format.h"

namespace kld2kml {

// The GPX 1.1 document of `tracks`, named `name`: the name and the bounds of
// all points in the metadata, then a track for each track, with a segment for each of its parts.
// Points are placed as mapPosition places them; numbers are their shortest
// text; every line ends in CR LF, as the KML document's do.
std::string gpxDocument(std::string_view name, std::span<const DocumentTrack> tracks);

}  // namespace kld2kml
