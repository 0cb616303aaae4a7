/*
 * Maps each document format to its command-line name and extension through one table, and builds
 * output file names from a chosen name. It splits a track into its parts and gives the note for a
 * non-WGS-84 datum. It sends the writing of a whole document to the writer of the chosen format,
 * either as one string or, for the map page, in pieces through a callback.
 */
#include "formats/document_format.h"

#include "formats/csv_document.h"
#include "formats/geojson_document.h"
#include "formats/gpx_document.h"
#include "formats/kml_document.h"
#include "formats/kmz_archive.h"
#include "formats/local_time.h"
#include "formats/map_page.h"
#include "text/path_text.h"

namespace kld2kml {
namespace {

struct FormatWords {
    DocumentFormat format;
    std::string_view name;
    std::string_view extension;
};

// Each format's name and extension, in one table.
constexpr std::array<FormatWords, kDocumentFormats.size()> kFormatWords{{
    {DocumentFormat::kml, "kml", ".kml"},
    {DocumentFormat::gpx, "gpx", ".gpx"},
    {DocumentFormat::geojson, "geojson", ".geojson"},
    {DocumentFormat::kmz, "kmz", ".kmz"},
    {DocumentFormat::csv, "csv", ".csv"},
    {DocumentFormat::html, "html", ".html"},
}};

const FormatWords& wordsOf(DocumentFormat format)
{
    for (const auto& words : kFormatWords)
        if (words.format == format) return words;
    // A value not found in the table falls back to the first entry, KML's name and extension.
    return kFormatWords.front();
}

}  // namespace

std::string_view formatName(DocumentFormat format)
{
    return wordsOf(format).name;
}

std::optional<DocumentFormat> formatNamed(std::string_view name)
{
    // The match is exact and case-sensitive, so "KML" or " kml" finds no format.
    for (const auto& words : kFormatWords)
        if (words.name == name) return words.format;
    return std::nullopt;
}

std::string_view formatExtension(DocumentFormat format)
{
    return wordsOf(format).extension;
}

std::filesystem::path documentFileName(const std::filesystem::path& chosen, DocumentFormat format)
{
    const auto extension = formatExtension(format);
    // For KML, "trip.KML" is kept as it is and "trip" becomes "trip.kml"; "trip.gpx" chosen for
    // KML becomes "trip.gpx.kml".
    if (endsWithIgnoringCase(chosen, extension)) return chosen;
    auto file = chosen;
    file += std::u8string(extension.begin(), extension.end());
    return file;
}

std::filesystem::path trackDocumentName(const std::filesystem::path& chosen, std::size_t track)
{
    // The number goes at the very end of the chosen name, so "trip" and track 3 give "trip-3"; no
    // extension is added here.
    auto name = chosen;
    const std::string number = std::to_string(track);
    name += u8"-";
    name += std::u8string(number.begin(), number.end());
    return name;
}

std::vector<std::span<const PointTable::Point>> trackParts(const DocumentTrack& track)
{
    std::vector<std::span<const PointTable::Point>> parts;
    std::size_t begin = 0;
    // Each start must be at least the previous one and at most the point count. For 7 points with
    // starts 3 and 5, the parts are points 0 to 2, 3 to 4 and 5 to 6. With no starts, the one part
    // is the whole track.
    for (const std::size_t start : track.partStarts) {
        parts.push_back(track.points.subspan(begin, start - begin));
        begin = start;
    }
    parts.push_back(track.points.subspan(begin));
    return parts;
}

std::optional<std::string> datumNote(Datum datum)
{
    // Only the two non-WGS-84 datums have a note; WGS-84 breaks out of the switch to nullopt.
    switch (datum) {
    case Datum::gcj02:
        return "Positions in GCJ-02, the datum of the maps of China by Amap, Tencent and Google, not WGS-84 (GPS); "
               "outside mainland China they are WGS-84";
    case Datum::bd09:
        return "Positions in BD-09, the datum of Baidu's maps, not WGS-84 (GPS); outside mainland China they are "
               "WGS-84";
    case Datum::wgs84:
        break;
    }
    return std::nullopt;
}

std::string trackDocument(DocumentFormat format, std::string_view name, std::span<const DocumentTrack> tracks,
                          const LineStyle& style, Datum datum, const MapTiles& tiles)
{
    switch (format) {
    case DocumentFormat::html:
        return mapPage(name, tracks, style, tiles, datum);
    case DocumentFormat::gpx:
        return gpxDocument(name, tracks, datum);
    case DocumentFormat::geojson:
        return geojsonDocument(name, tracks, datum);
    case DocumentFormat::kmz:
        // A KMZ is the same KML document packed into an archive whose entry carries the current
        // local time in the zip's own form.
        return kmzArchive(kmlTrackDocument(name, tracks, style, datum), zipTime(localTimeNow()));
    case DocumentFormat::csv:
        return csvDocument(tracks);
    case DocumentFormat::kml:
        break;
    }
    // KML, and any value the switch does not name, comes out as the plain KML track document.
    return kmlTrackDocument(name, tracks, style, datum);
}

void writeTrackDocument(DocumentFormat format, std::string_view name, std::span<const DocumentTrack> tracks,
                        const LineStyle& style, Datum datum, const MapTiles& tiles,
                        const std::function<void(std::string_view)>& out)
{
    // Only the map page is handed out in pieces as it is formed. Every other format is built whole
    // by trackDocument and handed over in one call.
    if (format == DocumentFormat::html) return writeMapPage(name, tracks, style, tiles, datum, out);
    out(trackDocument(format, name, tracks, style, datum, tiles));
}

}  // namespace kld2kml
