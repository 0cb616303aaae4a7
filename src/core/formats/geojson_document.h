#pragma once

// The GeoJSON writer: a feature collection of the tracks.

#include <cstddef>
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

// The same document in pieces, each added at the end of `text`, for a
// document formed a few lines at a time: its head; for each track its
// feature's opening, with the track's name, number, point count and length
// (trackMetres of its points), its points' map positions (in as many runs as
// wanted, the first of a run its point `first`, from 0) and its closing,
// `last` for the last feature; the tail.
void appendGeojsonHead(std::string& text, std::string_view name, Datum datum = Datum::wgs84);
void appendFeatureHead(std::string& text, std::string_view trackName, std::size_t track, std::size_t points,
                       double metres);
void appendFeaturePositions(std::string& text, std::span<const PointTable::Point> positions, std::size_t first,
                            std::size_t points);
void appendFeatureTail(std::string& text, std::size_t points, bool last);
// A whole track's feature, its map positions `positions` (mapPositions of its
// points), a line for each of its parts when it has several, `last` for the last feature.
void appendFeature(std::string& text, const DocumentTrack& track, std::span<const PointTable::Point> positions,
                   bool last);
void appendGeojsonTail(std::string& text);

}  // namespace kld2kml
