#include "formats/geojson_document.h"

#include <vector>

#include "text/json_text.h"
#include "formats/map_position.h"
#include "coords/number_text.h"
#include "text/text_lines.h"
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

}  // namespace

std::string geojsonDocument(std::string_view name, std::span<const DocumentTrack> tracks, Datum datum)
{
    // Every point is placed (or refused) before a byte is written.
    std::vector<std::vector<PointTable::Point>> positions;
    positions.reserve(tracks.size());
    std::size_t room = 100 + name.size();
    for (const auto& track : tracks) {
        positions.push_back(mapPositions(track));
        room += 200 + track.name.size() + positions.back().size() * kPositionLineRoom;
    }

    std::string text;
    text.reserve(room);
    appendGeojsonHead(text, name, datum);
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        const auto points = tracks[t].points.size();
        appendFeatureHead(text, tracks[t].name, tracks[t].number, points, trackMetres(tracks[t].points));
        appendFeaturePositions(text, positions[t], 0, points);
        appendFeatureTail(text, points, t + 1 == tracks.size());
    }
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
    ((text += "{\"type\": \"Feature\", \"properties\": {\"name\": ") += jsonString(trackName)) += ", ";
    ((text += "\"track\": ") += std::to_string(track)) += ", ";
    ((text += "\"points\": ") += std::to_string(points)) += ", ";
    ((text += "\"length_m\": ") += metresText(metres)) += "}, ";
    // A one-point track is a point; any other a line.
    text += points == 1 ? "\"geometry\": {\"type\": \"Point\", \"coordinates\": "
                        : "\"geometry\": {\"type\": \"LineString\", \"coordinates\": [\r\n";
}

void appendFeaturePositions(std::string& text, std::span<const PointTable::Point> positions, std::size_t first,
                            std::size_t points)
{
    if (points == 1) {
        char position[kPositionLineRoom];
        for (const auto& point : positions) text.append(position, putPosition(position, point));
        return;
    }
    appendLines(text, positions.size(), kPositionLineRoom, [positions, first, points](std::size_t i, char* out) {
        return put(putPosition(out, positions[i]), first + i + 1 < points ? ",\r\n" : "\r\n");
    });
}

void appendFeatureTail(std::string& text, std::size_t points, bool last)
{
    text += points == 1 ? "}}" : "]}}";
    text += last ? "\r\n" : ",\r\n";
}

void appendGeojsonTail(std::string& text)
{
    text += "]}\r\n";
}

}  // namespace kld2kml
