#include "csv_document.h"

#include <charconv>

#include "number_text.h"

namespace kld2kml {

std::string csvDocument(std::span<const DocumentTrack> tracks)
{
    std::size_t room = 40;
    for (const auto& track : tracks) room += track.points.size() * (44 + 2 * kMaxNumberText);
    std::string text;
    text.reserve(room);
    text += "track,point,latitude,longitude\r\n";
    for (const auto& track : tracks) {
        for (std::size_t i = 0; i < track.points.size(); ++i) {
            char row[44 + 2 * kMaxNumberText];
            char* end = std::to_chars(row, row + 20, track.number).ptr;
            *end++ = ',';
            end = std::to_chars(end, end + 20, i + 1).ptr;
            *end++ = ',';
            end = formatNumber(track.points[i].latitude, end);
            *end++ = ',';
            end = formatNumber(track.points[i].longitude, end);
            *end++ = '\r';
            *end++ = '\n';
            text.append(row, end);
        }
    }
    return text;
}

}  // namespace kld2kml
