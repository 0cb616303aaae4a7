/*
 * Turns tracks into a GPX 1.1 document, either whole through gpxDocument or in pieces through the
 * head, track and tail appenders called in order. gpxDocument maps all points first and merges
 * their bounding boxes into one for the metadata. It then writes a trk for each track, with a
 * trkseg for each part. Points carry latitude before longitude, the reverse of the GeoJSON order.
 */
#include "formats/gpx_document.h"

#include <optional>
#include <span>
#include <vector>

#include "text/xml_text.h"
#include "formats/map_position.h"
#include "coords/number_text.h"
#include "text/text_lines.h"
#include "track/track_facts.h"

namespace kld2kml {
namespace {

// The most a point line takes: its markup and two numbers.
constexpr std::size_t kPointLineRoom = 40 + 2 * kMaxNumberText;

// formatNumber writes into the stack buffer and returns the end, so only the written bytes are
// appended.
void appendNumber(std::string& text, float value)
{
    char number[kMaxNumberText];
    text.append(number, formatNumber(value, number));
}

}  // namespace

std::string gpxDocument(std::string_view name, std::span<const DocumentTrack> tracks, Datum datum)
{
    // Every point is placed (or refused) before a byte is written.
    std::vector<std::vector<PointTable::Point>> positions;
    positions.reserve(tracks.size());
    // Empty until the first track's box is merged in; with no tracks, no bounds element is
    // written.
    std::optional<BoundingBox> bounds;
    std::size_t room = 400 + name.size();
    for (const auto& track : tracks) {
        positions.push_back(mapPositions(track));
        bounds = enclosingBox(bounds, boundingBox(positions.back()));
        // An upper bound on the output: 100 bytes per track besides its name, plus one full point
        // line per position.
        room += 100 + track.name.size() + positions.back().size() * kPointLineRoom;
    }

    std::string text;
    text.reserve(room);
    appendGpxHead(text, name, bounds, datum);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        appendGpxTrack(text, tracks[t], positions[t]);
    }
    appendGpxTail(text);
    return text;
}

void appendGpxHead(std::string& text, std::string_view name, const std::optional<BoundingBox>& bounds, Datum datum)
{
    text += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
    // KLD2KML_VERSION is joined to the surrounding literals at compile time, so it must expand to
    // a string literal.
    text += "<gpx version=\"1.1\" creator=\"kld2kml " KLD2KML_VERSION
            "\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n";
    text += "\t<metadata>\r\n";
    ((text += "\t\t<name>") += documentNameLine(name)) += "</name>\r\n";
    if (const auto note = datumNote(datum)) ((text += "\t\t<desc>") += documentNameLine(*note)) += "</desc>\r\n";
    if (bounds) {
        text += "\t\t<bounds minlat=\"";
        appendNumber(text, bounds->minLatitude);
        text += "\" minlon=\"";
        appendNumber(text, bounds->minLongitude);
        text += "\" maxlat=\"";
        appendNumber(text, bounds->maxLatitude);
        text += "\" maxlon=\"";
        appendNumber(text, bounds->maxLongitude);
        text += "\"/>\r\n";
    }
    text += "\t</metadata>\r\n";
}

void appendGpxTrackHead(std::string& text, std::string_view trackName)
{
    text += "\t<trk>\r\n";
    ((text += "\t\t<name>") += documentNameLine(trackName)) += "</name>\r\n";
    text += "\t\t<trkseg>\r\n";
}

void appendGpxPoints(std::string& text, std::span<const PointTable::Point> positions)
{
    appendLines(text, positions.size(), kPointLineRoom, [positions](std::size_t i, char* out) {
        out = formatNumber(positions[i].latitude, put(out, "\t\t\t<trkpt lat=\""));
        return put(formatNumber(positions[i].longitude, put(out, "\" lon=\"")), "\"/>\r\n");
    });
}

void appendGpxTrackTail(std::string& text)
{
    text += "\t\t</trkseg>\r\n";
    text += "\t</trk>\r\n";
}

void appendGpxTrack(std::string& text, const DocumentTrack& track, std::span<const PointTable::Point> positions)
{
    appendGpxTrackHead(text, track.name);
    // A segment for each of the track's parts.
    std::size_t begin = 0;
    // Each part start closes the open segment and opens the next. With partStarts {4} and 9
    // positions, the segments hold points 0–3 and 4–8.
    for (const std::size_t start : track.partStarts) {
        appendGpxPoints(text, positions.subspan(begin, start - begin));
        text += "\t\t</trkseg>\r\n\t\t<trkseg>\r\n";
        begin = start;
    }
    // The remaining points form the last segment, or the only one when the track has no part
    // starts.
    appendGpxPoints(text, positions.subspan(begin));
    appendGpxTrackTail(text);
}

void appendGpxTail(std::string& text)
{
    text += "</gpx>\r\n";
}

}  // namespace kld2kml
