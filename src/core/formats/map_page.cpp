#include "formats/map_page.h"

#include <algorithm>
#include <vector>

#include "coords/number_text.h"
#include "formats/map_page_parts.h"
#include "formats/map_position.h"
#include "text/json_text.h"
#include "text/path_text.h"
#include "text/text_lines.h"
#include "text/xml_text.h"
#include "track/track_cleaning.h"
#include "track/track_facts.h"

namespace kld2kml {
namespace {

// The document's own line style, as KML writes it: a translucent cyan, six pixels wide.
constexpr std::string_view kDefaultColor = "64eeee17";
constexpr std::string_view kDefaultWidth = "6";

// The most a position takes in the data: two numbers and two commas.
constexpr std::size_t kPositionRoom = 2 * kMaxNumberText + 2;
// What a position takes as a rule (two numbers of some ten characters and
// their commas): the data's room is reserved for that, and grows past it
// only for numbers longer than a track's usually are. Room for the most
// would make a page of a thousand points a block of its own from the system,
// mapped and unmapped for each page, at many times the cost of the text.
constexpr std::size_t kUsualPositionRoom = 24;

// A KML colour (aabbggrr) as the page draws it: "#rrggbb" and the opacity.
void appendColor(std::string& text, std::string_view kml)
{
    constexpr char kHex[] = "0123456789abcdef";
    const auto digit = [&](std::size_t i) { return static_cast<int>(std::string_view(kHex).find(kml[i])); };
    ((((text += "\"color\":\"#") += kml.substr(6, 2)) += kml.substr(4, 2)) += kml.substr(2, 2)) += "\",";
    const int alpha = digit(0) * 16 + digit(1);
    ((text += "\"opacity\":") += numberText(static_cast<float>(alpha) / 255.0f)) += ",";
}

// The positions as a flat JSON list: latitude, longitude, latitude, …
void appendPositions(std::string& text, const std::vector<PointTable::Point>& positions)
{
    text += '[';
    appendLines(text, positions.size(), kPositionRoom, [&positions](std::size_t i, char* out) {
        if (i > 0) *out++ = ',';
        out = formatNumber(positions[i].latitude, out);
        *out++ = ',';
        return formatNumber(positions[i].longitude, out);
    });
    text += ']';
}

void appendTrack(std::string& text, const DocumentTrack& track, const LineStyle& style, Datum datum, bool first)
{
    const auto positions = mapPositions(track);
    // Positions of another datum than WGS-84 are not shifted again.
    std::vector<PointTable::Point> shifted;
    shifted.reserve(positions.size());
    for (const auto& position : positions)
        shifted.push_back(datum == Datum::wgs84 ? gcj02Position(position) : position);
    const auto same = [](const PointTable::Point& a, const PointTable::Point& b) {
        return a.latitude == b.latitude && a.longitude == b.longitude;
    };
    const bool moved = !std::equal(positions.begin(), positions.end(), shifted.begin(), same);

    // A split track's length is its parts', as --info tells it.
    TrackFacts facts = trackFacts(track.points);
    if (!track.partStarts.empty()) facts.metres = partsMetres(track.points, track.partStarts);
    text += first ? "\r\n{" : ",\r\n{";
    ((text += "\"name\":") += scriptJsonString(track.name)) += ",";
    ((text += "\"number\":") += std::to_string(track.number)) += ",";
    appendColor(text, track.color ? *track.color : style.color ? *style.color : std::string(kDefaultColor));
    ((text += "\"width\":") += style.width ? *style.width : std::string(kDefaultWidth)) += ",";
    ((text += "\"points\":") += std::to_string(facts.points)) += ",";
    ((text += "\"length\":\"") += metresText(facts.metres)) += "\",";
    if (const auto& box = facts.bounds) {
        text += "\"bounds\":[\"";
        ((((((text += numberText(box->minLatitude)) += "\",\"") += numberText(box->maxLatitude)) += "\",\"") +=
          numberText(box->minLongitude)) += "\",\"") += numberText(box->maxLongitude);
        text += "\"],";
    }
    // Where each part after the first begins, for a track split at its gaps: the page draws them apart.
    if (!track.partStarts.empty()) {
        text += "\"parts\":[";
        for (std::size_t i = 0; i < track.partStarts.size(); ++i)
            (text += i ? "," : "") += std::to_string(track.partStarts[i]);
        text += "],";
    }
    text += "\r\n\"positions\":";
    appendPositions(text, positions);
    if (moved) {
        text += ",\r\n\"gcj02\":";
        appendPositions(text, shifted);
    }
    text += '}';
}

void appendSources(std::string& text, const MapTiles& tiles)
{
    text += "\"sources\":[";
    bool first = true;
    for (const auto& source : kTileSources) {
        if (source.needsKey && tiles.tiandituKey.empty()) continue;
        text += first ? "\r\n{" : ",\r\n{";
        first = false;
        ((text += "\"name\":") += scriptJsonString(source.name)) += ",";
        ((text += "\"label\":") += scriptJsonString(source.label)) += ",";
        ((text += "\"labelZh\":") += scriptJsonString(source.labelZh)) += ",";
        ((text += "\"url\":") += scriptJsonString(source.url)) += ",";
        if (!source.labels.empty()) ((text += "\"labels\":") += scriptJsonString(source.labels)) += ",";
        ((text += "\"subdomains\":") += scriptJsonString(source.subdomains)) += ",";
        ((text += "\"attribution\":") += scriptJsonString(source.attribution)) += ",";
        ((text += "\"maxZoom\":") += std::to_string(source.maxZoom)) += ",";
        (text += "\"gcj02\":") += source.gcj02 ? "true}" : "false}";
    }
    // The user's own template, last, and shown first.
    const bool own = !tiles.source.empty() && !tileSourceNamed(tiles.source);
    if (own) {
        text += first ? "\r\n{" : ",\r\n{";
        text += "\"name\":\"own\",\"label\":\"Your tiles\",\"labelZh\":\"自选地图\",";
        ((text += "\"url\":") += scriptJsonString(tiles.source)) += ",";
        text += "\"subdomains\":\"abc\",\"attribution\":\"\",\"maxZoom\":19,";
        (text += "\"gcj02\":") += tiles.templateInGcj02 ? "true}" : "false}";
    }
    text += "],\r\n";
    const std::string shown = own ? "own" : tiles.source.empty() ? std::string(kDefaultTileSource) : tiles.source;
    ((text += "\"tiles\":") += scriptJsonString(shown)) += ",\r\n";
    if (!tiles.tiandituKey.empty()) ((text += "\"key\":") += scriptJsonString(tiles.tiandituKey)) += ",\r\n";
}

}  // namespace

std::string scriptJsonString(std::string_view text)
{
    std::string quoted = jsonString(text);
    std::string escaped;
    escaped.reserve(quoted.size());
    for (const char c : quoted) {
        if (c == '<')
            escaped += "\\u003c";
        else
            escaped += c;
    }
    return escaped;
}

PointTable::Point gcj02Position(PointTable::Point position)
{
    const auto shifted = positionInDatum(Datum::gcj02, position.longitude, position.latitude);
    return {shifted.longitude, shifted.latitude};
}

void writeMapPage(std::string_view name, std::span<const DocumentTrack> tracks, const LineStyle& style,
                  const MapTiles& tiles, Datum datum, const std::function<void(std::string_view)>& out)
{
    using namespace map_page_parts;
    // Every point is placed (or refused) before a byte is handed out.
    std::string data = "<script type=\"application/json\" id=\"kld2kml-data\">{";
    std::size_t points = 0;
    for (const auto& track : tracks) points += track.points.size();
    data.reserve(1024 + points * kUsualPositionRoom);
    ((data += "\"name\":") += scriptJsonString(name)) += ",\r\n";
    if (datum != Datum::wgs84) ((data += "\"datum\":") += scriptJsonString(datumName(datum))) += ",\r\n";
    appendSources(data, tiles);
    data += "\"tracks\":[";
    for (std::size_t t = 0; t < tracks.size(); ++t) appendTrack(data, tracks[t], style, datum, t == 0);
    data += "]}</script>\r\n";

    std::string head = "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n";
    head += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\r\n";
    // Nothing but tiles and the page's own parts: no script, style sheet or
    // image from the network or from beside the page.
    head += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src 'unsafe-inline'; "
            "style-src 'unsafe-inline'; img-src data: http: https:\">\r\n";
    head += "<meta name=\"generator\" content=\"kld2kml " KLD2KML_VERSION "\">\r\n";
    ((head += "<title>") += documentNameLine(pathText(textPath(name).filename()))) += "</title>\r\n";
    head += "<style>\r\n";
    out(head);
    out(kLeafletStyle);
    out("</style>\r\n<style>\r\n");
    out(kPageStyle);
    out("</style>\r\n<script>\r\n/*\r\n");
    out(kLeafletNotice);
    out("*/\r\n");
    out(kLeafletScript);
    out("\r\n</script>\r\n</head>\r\n<body>\r\n<div id=\"map\"></div>\r\n");
    // The data goes out a few MiB at a time, as every document does.
    constexpr std::size_t kPiece = std::size_t{2} << 20;
    for (std::size_t start = 0; start < data.size(); start += kPiece)
        out(std::string_view(data).substr(start, kPiece));
    out("<script>\r\n");
    out(kPageScript);
    out("</script>\r\n</body>\r\n</html>\r\n");
}

std::string mapPage(std::string_view name, std::span<const DocumentTrack> tracks, const LineStyle& style,
                    const MapTiles& tiles, Datum datum)
{
    std::string page;
    writeMapPage(name, tracks, style, tiles, datum, [&page](std::string_view piece) { page += piece; });
    return page;
}

}  // namespace kld2kml
