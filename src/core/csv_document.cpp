/*
 * Writes tracks as CSV text: a header row, then one row per point with the track's number, the
 * point's number counted from 1, its latitude and its longitude, each line ended by CR LF.
 */
#include "csv_document.h"

#include <charconv>

#include "number_text.h"
#include "text_lines.h"

namespace kld2kml {
namespace {

// The most a row takes: two whole numbers, two numbers, the commas, the line end.
constexpr std::size_t kRowRoom = 2 * 20 + 2 * kMaxNumberText + 5;

}  // namespace

std::string csvDocument(std::span<const DocumentTrack> tracks)
{
    // Room for the 33-byte header plus kRowRoom for every point, 173 bytes each, so the text is
    // reserved once before any row is written.
    std::size_t room = 40;
    for (const auto& track : tracks) room += track.points.size() * kRowRoom;
    std::string text;
    text.reserve(room);
    text += "track,point,latitude,longitude\r\n";
    for (const auto& track : tracks) {
        appendLines(text, track.points.size(), kRowRoom, [&track](std::size_t i, char* out) {
            out = std::to_chars(out, out + 20, track.number).ptr;
            *out++ = ',';
            // Points are numbered from 1 in the text, so index 0 is written as 1.
            out = std::to_chars(out, out + 20, i + 1).ptr;
            *out++ = ',';
            // formatNumber may write scratch bytes past its text, which is why kRowRoom counts a
            // full kMaxNumberText for each number.
            out = formatNumber(track.points[i].latitude, out);
            *out++ = ',';
            return put(formatNumber(track.points[i].longitude, out), "\r\n");
        });
    }
    return text;
}

}  // namespace kld2kml
