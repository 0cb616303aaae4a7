#pragma once

// The CSV writer: a table of every point of the tracks.

#include <cstddef>
#include <span>
#include <string>

#include "formats/document_format.h"

namespace kld2kml {

// The CSV table of `tracks`: the header row, then a row for each point of
// each track: the track's number, the point's (from 1), its latitude and
// longitude as converted, the numbers their shortest text. Rows end in CR LF.
// When a track was split at its gaps, a column after the track's numbers
// its parts (from 1), and the points are numbered along the whole track.
// A table holds the values as the KML document does, unwrapped: it is the
// record of what was converted, not a map.
std::string csvDocument(std::span<const DocumentTrack> tracks);
// The same table in pieces, each added at the end of `text`: the header
// row; the rows of a run of a track's points, the first of them its point
// number `firstPoint` (from 1).
void appendCsvHead(std::string& text);
void appendCsvHead(std::string& text, bool segments);
void appendCsvRows(std::string& text, std::size_t track, std::size_t firstPoint,
                   std::span<const PointTable::Point> points);
// The same with the segment's column, the part's number `segment`.
void appendCsvRows(std::string& text, std::size_t track, std::size_t segment, std::size_t firstPoint,
                   std::span<const PointTable::Point> points);
// The rows of a whole track, with the segment's column when `segments` (some
// track of the table was split), its parts numbered from 1.
void appendCsvTrack(std::string& text, const DocumentTrack& track, bool segments);

}  // namespace kld2kml
