#include "formats/csv_document.h"

#include <charconv>
#include <string_view>

#include "coords/number_text.h"
#include "text/text_lines.h"

namespace kld2kml {
namespace {

// The most a row takes: two whole numbers, two numbers, the commas, the line end.
constexpr std::size_t kRowRoom = 2 * 20 + 2 * kMaxNumberText + 5;

}  // namespace

void appendCsvHead(std::string& text)
{
    text += "track,point,latitude,longitude\r\n";
}

void appendCsvRows(std::string& text, std::size_t track, std::size_t firstPoint,
                   std::span<const PointTable::Point> points)
{
    // The track's column is the same on every row.
    char number[24];
    char* const numberEnd = std::to_chars(number, number + 20, track).ptr;
    *numberEnd = ',';
    const std::string_view trackColumn(number, static_cast<std::size_t>(numberEnd + 1 - number));
    appendLines(text, points.size(), kRowRoom, [points, firstPoint, trackColumn](std::size_t i, char* out) {
        out = put(out, trackColumn);
        out = std::to_chars(out, out + 20, firstPoint + i).ptr;
        *out++ = ',';
        out = formatNumber(points[i].latitude, out);
        *out++ = ',';
        return put(formatNumber(points[i].longitude, out), "\r\n");
    });
}

std::string csvDocument(std::span<const DocumentTrack> tracks)
{
    std::size_t room = 40;
    for (const auto& track : tracks) room += track.points.size() * kRowRoom;
    std::string text;
    text.reserve(room);
    appendCsvHead(text);
    for (const auto& track : tracks) appendCsvRows(text, track.number, 1, track.points);
    return text;
}

}  // namespace kld2kml
