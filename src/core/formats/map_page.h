#pragma once

// The map page writer: one HTML file that draws the tracks on a map in any browser, with nothing fetched but tiles.

#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "coords/datum.h"
#include "formats/document_format.h"
#include "formats/tile_sources.h"
#include "track/point_table.h"

namespace kld2kml {

// The map page of `tracks`, titled `name`: Leaflet and the page's own script
// inlined, the tracks' positions as data (those the GPX document holds,
// written by the same number rule; the GCJ-02 ones beside them for a track
// they differ for), each track's facts (its points, length and bounds, as
// --info gives them), its colour and width (its own colour over the
// style's, the document's own translucent cyan and six pixels by default),
// and the tile sources offered with the one `tiles` chooses shown first.
// Every line of the page's own ends in CR LF.
//
// The tracks' positions are given in `datum`: WGS-84's (those a run always
// gives the page, whatever its datum) are shifted onto the GCJ-02 maps by the
// core's transform; others are held as they are, drawn as they are on every
// map, and the page says in which datum they are.
std::string mapPage(std::string_view name, std::span<const DocumentTrack> tracks, const LineStyle& style,
                    const MapTiles& tiles, Datum datum = Datum::wgs84);
// The same page handed to `out` piece by piece, none over a few MiB, its
// fixed parts (Leaflet's some 170 KB among them) as they are, never copied
// into a text of its own.
void writeMapPage(std::string_view name, std::span<const DocumentTrack> tracks, const LineStyle& style,
                  const MapTiles& tiles, Datum datum, const std::function<void(std::string_view)>& out);

// The GCJ-02 position the page draws a WGS-84 map position at on a GCJ-02
// map: the core's transform, shifted in double and rounded once.
PointTable::Point gcj02Position(PointTable::Point position);

// Text as a JSON string that can stand inside an HTML script element: a "<"
// is written \u003c, so that no text closes the element.
std::string scriptJsonString(std::string_view text);

}  // namespace kld2kml
