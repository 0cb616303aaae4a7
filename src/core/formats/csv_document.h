#pragma once

// The CSV writer: a table of every point of the tracks.

#include <span>
#include <string>

#include "formats/document_format.h"

namespace kld2kml {

// The CSV table of `tracks`: the header row, then a row for each point of
// each track: the track's number, the point's (from 1), its latitude and
// longitude as converted, the numbers their shortest text. Rows end in CR LF.
// A table holds the values as the KML document does, unwrapped: it is the
// record of what was converted, not a map.
std::string csvDocument(std::span<const DocumentTrack> tracks);

}  // namespace kld2kml
