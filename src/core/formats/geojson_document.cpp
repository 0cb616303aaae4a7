/*
 * Turns tracks into a GeoJSON FeatureCollection. It can build the whole text through
 * geojsonDocument, or build it in pieces through the head, feature and tail appenders, which must
 * be called in that order. A track with part starts becomes a MultiLineString with one line per
 * part, a one-point track becomes a Point, and any other track becomes a LineString. The commas
 * between features and between positions depend on the `last` flag and on point counts, so callers
 * must pass values that match the real sequence.
 */
#include "formats/geojson_document.h"

#include <span>
#include <vector>

#include "text/json_text.h"
#include "formats/map_position.h"
#include "coords/number_text.h"
#include "text/text_lines.h"
#include "track/track_cleaning.h"
#include "track/track_facts.h"

namespace kld2kml {
namespace {

// The most a position's line takes: the position, a comma and the line end.
constexpr std::size_t kPositionLineRoom = 8 + 2 * kMaxNumberText;

// A position as GeoJSON writes it: [longitude, latitude]. Returns the end.
char* putPosition(char* out, PointTable::Point point)
{
    out = formatNumber(point.longitude, put(out, "["));
    return put(formatNumber(point.latitude, put(out, ", ")), "]");
}

// A feature's opening up to its geometry: its name, number, point count and length.
void appendFeatureProperties(std::string& text, std::string_view trackName, std::size_t track, std::size_t points,
                             double metres)
{
    ((text += "{\"type\": \"Feature\", \"properties\": {\"name\": ") += jsonString(trackName)) += ", ";
    ((text += "\"track\": ") += std::to_string(track)) += ", ";
    ((text += "\"points\": ") += std::to_string(points)) += ", ";
    ((text += "\"length_m\": ") += metresText(metres)) += "}, ";
}

// The feature of a track of several parts: a line for each, a part of one
// point a line of that position twice; its length the parts'.
void appendPartsFeature(std::string& text, const DocumentTrack& track, std::span<const PointTable::Point> positions,
                        bool last)
{
    appendFeatureProperties(text, track.name, track.number, track.points.size(),
                            partsMetres(track.points, track.partStarts));
    text += "\"geometry\": {\"type\": \"MultiLineString\", \"coordinates\": [\r\n";
    std::size_t begin = 0;
    // Runs once more than there are part starts, because each start ends one part and the final
    // part runs to the end. With partStarts {3, 7} and 10 positions, the parts are [0,3), [3,7)
    // and [7,10).
    for (std::size_t part = 0; part <= track.partStarts.size(); ++part) {
        const bool lastPart = part == track.partStarts.size();
        const std::size_t end = lastPart ? positions.size() : track.partStarts[part];
        auto points = positions.subspan(begin, end - begin);
        begin = end;
        // A GeoJSON line needs at least two positions. `twice` lives inside the loop, so the span
        // pointing at it stays valid while its lines are written.
        const PointTable::Point twice[2] = {points.front(), points.front()};
        if (points.size() == 1) points = twice;
        text += "[\r\n";
        appendLines(text, points.size(), kPositionLineRoom, [&points](std::size_t i, char* out) {
            return put(putPosition(out, points[i]), i + 1 < points.size() ? ",\r\n" : "\r\n");
        });
        text += lastPart ? "]\r\n" : "],\r\n";
    }
    // The trailing comma is left off only for the last feature, since JSON arrays allow none.
    text += last ? "]}}\r\n" : "]}},\r\n";
}

}  // namespace

std::string geojsonDocument(std::string_view name, std::span<const DocumentTrack> tracks, Datum datum)
{
    // Every point is placed (or refused) before a byte is written.
    std::vector<std::vector<PointTable::Point>> positions;
    positions.reserve(tracks.size());
    // An upper bound on the text, so the appends below need not reallocate. For example, a track
    // with a 5-byte name and 10 points adds 205 + 10 × kPositionLineRoom.
    std::size_t room = 100 + name.size();
    for (const auto& track : tracks) {
        positions.push_back(mapPositions(track));
        room += 200 + track.name.size() + positions.back().size() * kPositionLineRoom;
    }

    std::string text;
    text.reserve(room);
    appendGeojsonHead(text, name, datum);
    for (std::size_t t = 0; t < tracks.size(); ++t)
        appendFeature(text, tracks[t], positions[t], t + 1 == tracks.size());
    appendGeojsonTail(text);
    return text;
}

void appendGeojsonHead(std::string& text, std::string_view name, Datum datum)
{
    ((text += "{\"type\": \"FeatureCollection\", \"name\": ") += jsonString(name)) += ", ";
    if (const auto note = datumNote(datum)) {
        ((text += "\"datum\": ") += jsonString(datumName(datum))) += ", ";
        ((text += "\"description\": ") += jsonString(*note)) += ", ";
    }
    text += "\"features\": [\r\n";
}

void appendFeatureHead(std::string& text, std::string_view trackName, std::size_t track, std::size_t points,
                       double metres)
{
    appendFeatureProperties(text, trackName, track, points, metres);
    // A one-point track is a point; any other a line.
    text += points == 1 ? "\"geometry\": {\"type\": \"Point\", \"coordinates\": "
                        : "\"geometry\": {\"type\": \"LineString\", \"coordinates\": [\r\n";
}

void appendFeaturePositions(std::string& text, std::span<const PointTable::Point> positions, std::size_t first,
                            std::size_t points)
{
    // A Point's coordinates are one bare position, so it goes out with no separator or line end,
    // and appendFeatureTail closes it without a bracket.
    if (points == 1) {
        char position[kPositionLineRoom];
        for (const auto& point : positions) text.append(position, putPosition(position, point));
        return;
    }
    // The comma is chosen from the index in the whole track, first + i, so runs can split
    // anywhere. For example, with 5 points and a run of 2 from first = 3, index 3 gets a comma and
    // index 4 gets none.
    appendLines(text, positions.size(), kPositionLineRoom, [positions, first, points](std::size_t i, char* out) {
        return put(putPosition(out, positions[i]), first + i + 1 < points ? ",\r\n" : "\r\n");
    });
}

void appendFeatureTail(std::string& text, std::size_t points, bool last)
{
    text += points == 1 ? "}}" : "]}}";
    text += last ? "\r\n" : ",\r\n";
}

void appendFeature(std::string& text, const DocumentTrack& track, std::span<const PointTable::Point> positions,
                   bool last)
{
    if (!track.partStarts.empty()) return appendPartsFeature(text, track, positions, last);
    const auto points = track.points.size();
    appendFeatureHead(text, track.name, track.number, points, trackMetres(track.points));
    // The whole track is one run, so it starts at point 0.
    appendFeaturePositions(text, positions, 0, points);
    appendFeatureTail(text, points, last);
}

void appendGeojsonTail(std::string& text)
{
    text += "]}\r\n";
}

}  // namespace kld2kml
