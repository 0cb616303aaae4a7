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

void appendFeature(std::string& text, const DocumentTrack& track, const std::vector<PointTable::Point>& positions)
{
    ((text += "{\"type\": \"Feature\", \"properties\": {\"name\": ") += jsonString(track.name)) += ", ";
    ((text += "\"track\": ") += std::to_string(track.number)) += ", ";
    ((text += "\"points\": ") += std::to_string(track.points.size())) += ", ";
    ((text += "\"length_m\": ") += metresText(trackMetres(track.points))) += "}, ";
    if (positions.size() == 1) {
        text += "\"geometry\": {\"type\": \"Point\", \"coordinates\": ";
        char position[kPositionLineRoom];
        text.append(position, putPosition(position, positions.front()));
        text += "}}";
        return;
    }
    text += "\"geometry\": {\"type\": \"LineString\", \"coordinates\": [\r\n";
    appendLines(text, positions.size(), kPositionLineRoom, [&positions](std::size_t i, char* out) {
        return put(putPosition(out, positions[i]), i + 1 < positions.size() ? ",\r\n" : "\r\n");
    });
    text += "]}}";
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
    ((text += "{\"type\": \"FeatureCollection\", \"name\": ") += jsonString(name)) += ", ";
    if (const auto note = datumNote(datum)) {
        ((text += "\"datum\": ") += jsonString(datumName(datum))) += ", ";
        ((text += "\"description\": ") += jsonString(*note)) += ", ";
    }
    text += "\"features\": [\r\n";
    for (std::size_t t = 0; t < tracks.size(); ++t) {
        appendFeature(text, tracks[t], positions[t]);
        text += t + 1 < tracks.size() ? ",\r\n" : "\r\n";
    }
    text += "]}\r\n";
    return text;
}

}  // namespace kld2kml
