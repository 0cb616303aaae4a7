#pragma once

// The KML document: its parts, its point lines, and the place a chosen name makes.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "formats/document_format.h"
#include "track/point_table.h"

namespace kld2kml {

// The KML document of the rows first … last (inclusive; none when last < first)
// of the table, named nameLine. Every line ends in CR LF.
std::string kmlDocument(std::string_view nameLine, const PointTable& table, std::size_t first, std::size_t last);
// The document in its three parts, each added at the end of `text`: the
// head, up to and with the coordinates' opening line, with the datum's note
// (datumNote, none for WGS-84) as the document's description; the point lines
// of the rows first … last; the tail after them.
void appendDocumentHead(std::string& text, std::string_view nameLine, Datum datum = Datum::wgs84);
void appendPointLines(std::string& text, const PointTable& table, std::size_t first, std::size_t last);
void appendPointLines(std::string& text, std::span<const PointTable::Point> points);
void appendDocumentTail(std::string& text);
// The room the point lines of `points` rows can take at most.
std::size_t pointLinesRoom(std::size_t points);

// The KML document of `tracks`, named `name` (any text: it is made a name
// line here), its lines drawn in `style`, its positions in `datum`: trackDocument's KML.
std::string kmlTrackDocument(std::string_view name, std::span<const DocumentTrack> tracks, const LineStyle& style,
                             Datum datum = Datum::wgs84);

// The same document in pieces, each added at the end of `text`, for a
// document formed a few lines at a time: its head; for each track in turn
// its opening, its point lines (appendPointLines, in as many runs as wanted)
// and its closing; the tail. Only the tracks' numbers, names and colours
// are read, never their points.
void appendKmlHead(std::string& text, std::string_view name, std::span<const DocumentTrack> tracks,
                   const LineStyle& style, Datum datum = Datum::wgs84);
void appendKmlTrackHead(std::string& text, std::span<const DocumentTrack> tracks, std::size_t index);
void appendKmlTrackTail(std::string& text, std::span<const DocumentTrack> tracks);
void appendKmlTail(std::string& text, std::span<const DocumentTrack> tracks);

// What a chosen document name makes: the file written, documentFileName of
// the name, and the name line inside it, documentNameLine of its text.
struct DocumentPlace {
    std::filesystem::path file;
    std::string nameLine;
};
DocumentPlace documentPlace(const std::filesystem::path& chosen);

}  // namespace kld2kml
