#pragma once

// The GPX 1.1 writer: a track of the tracks, each a segment, or a segment for each of its parts.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "formats/document_format.h"
#include "track/track_facts.h"

namespace kld2kml {

// The GPX 1.1 document of `tracks`, named `name`: the name, the datum's note
// (datumNote, none for WGS-84) as its description and the bounds of all
// points in the metadata, then a track for each track, with a segment for each of its parts.
// Points are placed as mapPosition places them; numbers are their shortest
// text; every line ends in CR LF, as the KML document's do.
std::string gpxDocument(std::string_view name, std::span<const DocumentTrack> tracks, Datum datum = Datum::wgs84);

// The same document in pieces, each added at the end of `text`, for a
// document formed a few lines at a time: its head, with the bounds of all the
// points' map positions (none without points); for each track its opening
// (its name), its points' map positions (in as many runs as wanted) and its
// closing; the tail.
void appendGpxHead(std::string& text, std::string_view name, const std::optional<BoundingBox>& bounds,
                   Datum datum = Datum::wgs84);
void appendGpxTrackHead(std::string& text, std::string_view trackName);
void appendGpxPoints(std::string& text, std::span<const PointTable::Point> positions);
void appendGpxTrackTail(std::string& text);
// A whole track: its opening, a segment of its map positions `positions`
// (mapPositions of its points) for each of its parts, and its closing.
void appendGpxTrack(std::string& text, const DocumentTrack& track, std::span<const PointTable::Point> positions);
void appendGpxTail(std::string& text);

}  // namespace kld2kml
