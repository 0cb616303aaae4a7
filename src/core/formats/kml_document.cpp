#include "formats/kml_document.h"

#include "coords/coordinate.h"
#include "coords/coordinate_text.h"
#include "text/path_text.h"
#include "text/text_lines.h"
#include "text/xml_text.h"
#include "text/utf8.h"

#include <algorithm>
#include <iterator>

namespace kld2kml {
namespace {

// The document skeleton before the name: XML declaration, KML 2.1 root, document.
constexpr std::string_view kHeaderTemplate =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<kml \r\n"
    "xmlns=\"http://earth.google.com/kml/2.1\">\r\n"
    "<Document>\r\n"
    "\t<name>\r\n";

// After the name: the line style, its colour and width in the gaps, and the
// folders down to the track's placemark.
constexpr std::string_view kNameEnd = "</name>\r\n";
constexpr std::string_view kStyleToColorTemplate =
    "\t<Style id=\"lineStyle\">\r\n"
    "\t\t<LineStyle>\r\n"
    "\t\t\t\r\n"
    "<color>";
constexpr std::string_view kColorToWidthTemplate =
    "</color>\r\n"
    "\t\t\t\r\n"
    "<width>";
constexpr std::string_view kWidthToPlacemarkTemplate =
    "</width>\r\n"
    "\t\t</LineStyle>\r\n"
    "\t</Style>\r\n"
    "\t<Folder>\r\n"
    "\t\t\r\n"
    "<name>Tracks</name>\r\n"
    "\t\t<open>1</open>\r\n"
    "\t\t<Folder>\r\n"
    "\t\t\t\r\n"
    "<name>ACTIVE LOG</name>\r\n"
    "\t\t</Folder>\r\n"
    "\t\t<Folder>\r\n"
    "\t\t\t\r\n"
    "<name>ACTIVE LOG #2</name>\r\n"
    "\t\t\t\r\n"
    "<Placemark>\r\n"
    "\t\t\t\t\r\n"
    "<name>Path</name>\r\n"
    "\t\t\t\t\r\n"
    "<styleUrl>#lineStyle</styleUrl>\r\n";
// The three parts with room for the colour and the width.
constexpr std::size_t kStyleAndFoldersSize = kNameEnd.size() + kStyleToColorTemplate.size() +
                                             kColorToWidthTemplate.size() + kWidthToPlacemarkTemplate.size() + 16;

// The document's own line style: a translucent cyan, six pixels wide.
constexpr std::string_view kDefaultColor = "64eeee17";
constexpr std::string_view kDefaultWidth = "6";

// tessellate stands before coordinates, which may hold text only.
constexpr std::string_view kOpeningLine = "<LineString> <tessellate>1</tessellate> <coordinates>";
constexpr std::string_view kClosingLine =
    " </coordinates></LineString> </Placemark>\t</Folder>\t</Folder> </Document></kml>";
constexpr std::string_view kLineEnd = "\r\n";
// A point line is longitude, latitude and altitude 0, with a trailing blank.
constexpr std::string_view kPointLineEnd = ",0 \r\n";
// The most a point line can take: two coordinates, the comma between them, its end.
constexpr std::size_t kPointLineRoom = 2 * kMaxCoordinateText + 1 + kPointLineEnd.size();

}  // namespace

DocumentPlace documentPlace(const std::filesystem::path& chosen)
{
    return {documentFileName(chosen, DocumentFormat::kml), documentNameLine(pathText(chosen))};
}

namespace {

// The document's head up to and with its name, then its description when
// its positions are not WGS-84.
void appendNameHead(std::string& text, std::string_view nameLine, Datum datum)
{
    (text += kHeaderTemplate) += kLineEnd;
    (text += nameLine) += kLineEnd;
    text += kNameEnd;
    if (const auto note = datumNote(datum))
        ((text += "\t<description>") += documentNameLine(*note)) += "</description>\r\n";
}

// The head of the document of one track, its line drawn in `color` and `width`.
void appendDocumentHead(std::string& text, std::string_view nameLine, std::string_view color, std::string_view width,
                        Datum datum)
{
    appendNameHead(text, nameLine, datum);
    ((text += kStyleToColorTemplate) += color) += kColorToWidthTemplate;
    ((text += width) += kWidthToPlacemarkTemplate) += kLineEnd;
    (text += kOpeningLine) += kLineEnd;
}

}  // namespace

void appendDocumentHead(std::string& text, std::string_view nameLine, Datum datum)
{
    appendDocumentHead(text, nameLine, kDefaultColor, kDefaultWidth, datum);
}

std::size_t pointLinesRoom(std::size_t points)
{
    return points * kPointLineRoom;
}

void appendPointLines(std::string& text, const PointTable& table, std::size_t first, std::size_t last)
{
    if (last < first) return;
    appendPointLines(text, table.points().subspan(first - 1, last - first + 1));
}

void appendPointLines(std::string& text, std::span<const PointTable::Point> points)
{
    text.reserve(text.size() + pointLinesRoom(points.size()));
    appendLines(text, points.size(), kPointLineRoom, [points](std::size_t i, char* out) {
        out = formatCoordinate(points[i].longitude, out);
        *out++ = ',';
        out = formatCoordinate(points[i].latitude, out);
        return std::copy(kPointLineEnd.begin(), kPointLineEnd.end(), out);
    });
}

void appendDocumentTail(std::string& text)
{
    (text += kClosingLine) += kLineEnd;
}

std::string kmlDocument(std::string_view nameLine, const PointTable& table, std::size_t first, std::size_t last)
{
    std::string document;
    document.reserve(kHeaderTemplate.size() + kStyleAndFoldersSize + nameLine.size() + 160 +
                     pointLinesRoom(last >= first ? last - first + 1 : 0));
    appendDocumentHead(document, nameLine);
    appendPointLines(document, table, first, last);
    appendDocumentTail(document);
    return document;
}

namespace {

// A line style of a document of several tracks: its id, colour and width,
// each element on a line of its own.
void appendStyle(std::string& text, std::string_view id, std::string_view color, std::string_view width)
{
    ((text += "\t<Style id=\"") += id) += "\">\r\n";
    text += "\t\t<LineStyle>\r\n";
    ((text += "\t\t\t<color>") += color) += "</color>\r\n";
    ((text += "\t\t\t<width>") += width) += "</width>\r\n";
    text += "\t\t</LineStyle>\r\n";
    text += "\t</Style>\r\n";
}

// The id of the style of a track with a colour of its own.
std::string trackStyleId(const DocumentTrack& track)
{
    return "lineStyle-" + std::to_string(track.number);
}

// The colour and width of a document's lines: the style's, else the document's own.
std::string_view colorOf(const LineStyle& style)
{
    return style.color ? std::string_view(*style.color) : kDefaultColor;
}
std::string_view widthOf(const LineStyle& style)
{
    return style.width ? std::string_view(*style.width) : kDefaultWidth;
}

}  // namespace

// A document of one track is the plain track document, in the track's own
// colour if it has one. A document of several tracks has the same head to
// the name, the line style shared by the tracks without a colour of their
// own and one for each track with one, then a folder of tracks with a folder
// for each, which holds the track's placemark, named after the track.
void appendKmlHead(std::string& text, std::string_view name, std::span<const DocumentTrack> tracks,
                   const LineStyle& style, Datum datum)
{
    const std::string nameLine = documentNameLine(name);
    if (tracks.size() == 1) {
        const auto& track = tracks.front();
        appendDocumentHead(text, nameLine, track.color ? std::string_view(*track.color) : colorOf(style),
                           widthOf(style), datum);
        return;
    }
    appendNameHead(text, nameLine, datum);
    const bool shared = std::any_of(tracks.begin(), tracks.end(), [](const auto& track) { return !track.color; });
    if (shared) appendStyle(text, "lineStyle", colorOf(style), widthOf(style));
    for (const auto& track : tracks)
        if (track.color) appendStyle(text, trackStyleId(track), *track.color, widthOf(style));
    text += "\t<Folder>\r\n";
    text += "\t\t<name>Tracks</name>\r\n";
    text += "\t\t<open>1</open>\r\n";
}

void appendKmlTrackHead(std::string& text, std::span<const DocumentTrack> tracks, std::size_t index)
{
    if (tracks.size() == 1) return;
    const auto& track = tracks[index];
    const std::string trackName = documentNameLine(track.name);
    text += "\t\t<Folder>\r\n";
    ((text += "\t\t\t<name>") += trackName) += "</name>\r\n";
    text += "\t\t\t<Placemark>\r\n";
    ((text += "\t\t\t\t<name>") += trackName) += "</name>\r\n";
    ((text += "\t\t\t\t<styleUrl>#") += track.color ? trackStyleId(track) : "lineStyle") += "</styleUrl>\r\n";
    (text += kOpeningLine) += kLineEnd;
}

void appendKmlTrackTail(std::string& text, std::span<const DocumentTrack> tracks)
{
    if (tracks.size() == 1) return;
    text += " </coordinates></LineString>\r\n";
    text += "\t\t\t</Placemark>\r\n";
    text += "\t\t</Folder>\r\n";
}

void appendKmlTail(std::string& text, std::span<const DocumentTrack> tracks)
{
    if (tracks.size() == 1) {
        appendDocumentTail(text);
        return;
    }
    text += "\t</Folder>\r\n";
    text += "</Document></kml>\r\n";
}

std::string kmlTrackDocument(std::string_view name, std::span<const DocumentTrack> tracks, const LineStyle& style,
                             Datum datum)
{
    std::size_t room = kHeaderTemplate.size() + kStyleAndFoldersSize + 2 * name.size() + 400;
    for (const auto& track : tracks) room += 2 * track.name.size() + 400 + pointLinesRoom(track.points.size());
    std::string text;
    text.reserve(room);
    appendKmlHead(text, name, tracks, style, datum);
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        appendKmlTrackHead(text, tracks, i);
        appendPointLines(text, tracks[i].points);
        appendKmlTrackTail(text, tracks);
    }
    appendKmlTail(text, tracks);
    return text;
}

}  // namespace kld2kml
