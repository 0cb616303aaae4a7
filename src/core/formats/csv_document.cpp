/*
 * Writes the CSV table of converted points. csvDocument reserves room, decides whether a segment
 * column is needed, writes the header, then hands each track to appendCsvTrack. appendCsvTrack
 * splits a track into its parts and passes each run to appendCsvRows. The public appendCsvRows
 * overloads format the fixed leading columns once, and the inner one writes each row as that text,
 * the point number, the latitude and the longitude.
 */
#include "formats/csv_document.h"

#include <algorithm>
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

void appendCsvHead(std::string& text, bool segments)
{
    // A table with no split track keeps the four-column header.
    if (!segments) return appendCsvHead(text);
    text += "track,segment,point,latitude,longitude\r\n";
}

namespace {

// The rows of a run of points whose first columns, the same on every row, are `leading`.
void appendCsvRows(std::string& text, std::string_view leading, std::size_t firstPoint,
                   std::span<const PointTable::Point> points)
{
    // Each row gets room for its numbers at their longest plus the leading text, and the writer
    // returns the point just past the row it wrote. Point i of the run is numbered firstPoint + i,
    // so a run starting at 4 writes 4, 5, 6.
    appendLines(text, points.size(), kRowRoom + leading.size(),
                [points, firstPoint, leading](std::size_t i, char* out) {
                    out = put(out, leading);
                    *out++ = ',';
                    out = std::to_chars(out, out + 20, firstPoint + i).ptr;
                    *out++ = ',';
                    out = formatNumber(points[i].latitude, out);
                    *out++ = ',';
                    return put(formatNumber(points[i].longitude, out), "\r\n");
                });
}

}  // namespace

void appendCsvRows(std::string& text, std::size_t track, std::size_t firstPoint,
                   std::span<const PointTable::Point> points)
{
    char number[24];
    // A std::size_t has at most 20 decimal digits, so the track number fits the 20 characters
    // to_chars is given.
    const char* const end = std::to_chars(number, number + 20, track).ptr;
    appendCsvRows(text, std::string_view(number, static_cast<std::size_t>(end - number)), firstPoint, points);
}

void appendCsvRows(std::string& text, std::size_t track, std::size_t segment, std::size_t firstPoint,
                   std::span<const PointTable::Point> points)
{
    // The segment's column is the track's column's second half.
    char number[48];
    // Track, comma, segment take at most 20 + 1 + 20 = 41 characters, within the buffer's 48;
    // track 2, segment 3 gives "2,3".
    char* end = std::to_chars(number, number + 20, track).ptr;
    *end++ = ',';
    end = std::to_chars(end, end + 20, segment).ptr;
    appendCsvRows(text, std::string_view(number, static_cast<std::size_t>(end - number)), firstPoint, points);
}

std::string csvDocument(std::span<const DocumentTrack> tracks)
{
    // 40 is the length of the longer header, with its segment column and CR LF; each point adds at
    // most one row's room.
    std::size_t room = 40;
    for (const auto& track : tracks) room += track.points.size() * kRowRoom;
    std::string text;
    text.reserve(room);
    // One split track gives every track the segment column, so all rows have the same columns; an
    // unsplit track then shows as segment 1.
    const bool segments = std::any_of(tracks.begin(), tracks.end(), [](const auto& track) { return track.split; });
    appendCsvHead(text, segments);
    for (const auto& track : tracks) appendCsvTrack(text, track, segments);
    return text;
}

void appendCsvTrack(std::string& text, const DocumentTrack& track, bool segments)
{
    if (!segments) return appendCsvRows(text, track.number, 1, track.points);
    std::size_t first = 1, segment = 1;
    // Points are numbered along the whole track: parts of 3 and 2 points give segment 1 with
    // points 1 to 3 and segment 2 with points 4 and 5.
    for (const auto part : trackParts(track)) {
        appendCsvRows(text, track.number, segment++, first, part);
        first += part.size();
    }
}

}  // namespace kld2kml
