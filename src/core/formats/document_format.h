#pragma once

// The document formats: their table of names and extensions, and the one entry that writes a document in any of them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formats/tile_sources.h"
#include "coords/datum.h"
#include "track/point_table.h"

namespace kld2kml {

// The kinds of document a track can be written as, in the order the save
// dialog offers them: KML first, the default; the map page last.
enum class DocumentFormat { kml, gpx, geojson, kmz, csv, html };
inline constexpr std::array kDocumentFormats{DocumentFormat::kml, DocumentFormat::gpx, DocumentFormat::geojson,
                                             DocumentFormat::kmz, DocumentFormat::csv, DocumentFormat::html};

// The format's name on the command line: "kml", "gpx", "geojson", "kmz", "csv", "html".
std::string_view formatName(DocumentFormat format);
// The format named `name` (lower case, as formatName gives it); nullopt for any other text.
std::optional<DocumentFormat> formatNamed(std::string_view name);
// The extension a document of the format takes: ".kml", ".gpx", ".geojson", ".kmz", ".csv", ".html".
std::string_view formatExtension(DocumentFormat format);
// The file a chosen document name is written to: the name itself when it
// ends in the format's extension (any case), else the name with it appended.
std::filesystem::path documentFileName(const std::filesystem::path& chosen, DocumentFormat format);
// The name of track `track` (its slot number) of a file, beside the other
// tracks': the chosen name, "-" and the number. A file's documents of one
// track each take it, and so do the tracks in a document of all of them.
std::filesystem::path trackDocumentName(const std::filesystem::path& chosen, std::size_t track);

// How a KML (or KMZ) track line is drawn; a member left empty keeps the
// document's own, so a default style leaves the document byte for byte as it is.
struct LineStyle {
    // The colour as KML writes it: eight lower-case hex digits, alpha, blue, green, red.
    std::optional<std::string> color;
    // The width in pixels, as its text.
    std::optional<std::string> width;
};

// One track as a document holds it.
struct DocumentTrack {
    std::size_t number;                         // its slot number in the track file
    std::string name;                           // its name, UTF-8 text (any bytes: bad ones stand as U+FFFD)
    std::span<const PointTable::Point> points;  // its converted points, at least one
    std::optional<std::string> color;           // its own colour, over the style's (KML colour text)
    // Where each of its parts after the first begins in `points`: none for a
    // track of one part, which every format writes as it always has.
    std::span<const std::size_t> partStarts{};
    // Whether it was split at its gaps: a table then numbers its parts, even a track of one.
    bool split = false;
};

// A track's parts, each the span of its points.
std::vector<std::span<const PointTable::Point>> trackParts(const DocumentTrack& track);

// What a document says of its positions when they are not WGS-84, so that
// nobody takes them for GPS positions later; nothing for WGS-84, whose
// documents say nothing of it.
std::optional<std::string> datumNote(Datum datum);

// The whole document of `tracks`, named `name`, in `format`, its positions
// given in `datum`, which a document that has a place for it names. A KML document
// of one track with the default style is the plain track document, byte for
// byte; with several tracks it holds a placemark for each, each in its own folder.
// A map page shows the tiles `tiles` chooses first; no other format has tiles.
std::string trackDocument(DocumentFormat format, std::string_view name, std::span<const DocumentTrack> tracks,
                          const LineStyle& style, Datum datum = Datum::wgs84, const MapTiles& tiles = {});
// The same document handed to `out` in pieces, once all of it can be formed:
// a map page's fixed parts go out as they are, uncopied; any other document
// as one piece.
void writeTrackDocument(DocumentFormat format, std::string_view name, std::span<const DocumentTrack> tracks,
                        const LineStyle& style, Datum datum, const MapTiles& tiles,
                        const std::function<void(std::string_view)>& out);

}  // namespace kld2kml
