#include "kml_document.h"

#include "coordinate.h"
#include "coordinate_text.h"
#include "failure.h"
#include "utf8.h"
#include "whole_file.h"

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

// After the name: the line style and the folders down to the track's placemark.
constexpr std::string_view kStyleAndFoldersTemplate =
    "</name>\r\n"
    "\t<Style id=\"lineStyle\">\r\n"
    "\t\t<LineStyle>\r\n"
    "\t\t\t\r\n"
    "<color>64eeee17</color>\r\n"
    "\t\t\t\r\n"
    "<width>6</width>\r\n"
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

std::string documentNameLine(std::string_view text)
{
    // The line is always well-formed UTF-8 XML, whatever bytes a name holds:
    // a byte that is not part of a UTF-8 character, and a character that
    // XML 1.0 does not allow, stand as U+FFFD.
    constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
    std::string line;
    line.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto character = utf8CharacterAt(text, i);
        const char32_t c = character.value;
        const bool allowed = character.valid && (c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c != 0xFFFE && c != 0xFFFF));
        switch (c) {
        case '&': line += "&amp;"; break;
        case '<': line += "&lt;"; break;
        case '>': line += "&gt;"; break;
        default: allowed ? line.append(text.substr(i, character.length)) : line.append(kReplacement);
        }
        i += character.length;
    }
    return line;
}

std::filesystem::path documentFileName(const std::filesystem::path& chosen)
{
    if (endsWithIgnoringCase(chosen, ".kml")) return chosen;
    auto file = chosen;
    file += ".kml";
    return file;
}

DocumentPlace documentPlace(const std::filesystem::path& chosen)
{
    return {documentFileName(chosen), documentNameLine(pathText(chosen))};
}

void appendDocumentHead(std::string& text, std::string_view nameLine)
{
    (text += kHeaderTemplate) += kLineEnd;
    (text += nameLine) += kLineEnd;
    (text += kStyleAndFoldersTemplate) += kLineEnd;
    (text += kOpeningLine) += kLineEnd;
}

std::size_t pointLinesRoom(std::size_t points)
{
    return points * kPointLineRoom;
}

void appendPointLines(std::string& text, const PointTable& table, std::size_t first, std::size_t last)
{
    if (last < first) return;
    text.reserve(text.size() + pointLinesRoom(last - first + 1));
    // Lines are formed in a block on the stack and added a block at a time:
    // adding each line by itself would cost more than forming it.
    char block[4096];
    char* end = block;
    for (std::size_t row = first; row <= last; ++row) {
        if (end + kPointLineRoom > std::end(block)) {
            text.append(block, end);
            end = block;
        }
        const auto& point = table.point(row);
        end = formatCoordinate(point.longitude, end);
        *end++ = ',';
        end = formatCoordinate(point.latitude, end);
        end = std::copy(kPointLineEnd.begin(), kPointLineEnd.end(), end);
    }
    text.append(block, end);
}

void appendDocumentTail(std::string& text)
{
    (text += kClosingLine) += kLineEnd;
}

std::string kmlDocument(std::string_view nameLine, const PointTable& table, std::size_t first, std::size_t last)
{
    std::string document;
    document.reserve(kHeaderTemplate.size() + kStyleAndFoldersTemplate.size() + nameLine.size() + 160 +
                     pointLinesRoom(last >= first ? last - first + 1 : 0));
    appendDocumentHead(document, nameLine);
    appendPointLines(document, table, first, last);
    appendDocumentTail(document);
    return document;
}

namespace {

class StagedDiskDocument final : public StagedDocument {
public:
    explicit StagedDiskDocument(const std::filesystem::path& file)
        : file_(file, {.cannotCreate = message::cannotCreateFile(file),
                       .cannotWrite = message::streamWriteError(),
                       .writeReasonNamesFile = true})
    {
    }
    void append(std::string_view bytes) override { file_.append(bytes); }
    void commit() override { file_.commit(); }

private:
    StagedFile file_;
};

}  // namespace

std::unique_ptr<StagedDocument> DiskDocuments::stage(const std::filesystem::path& file)
{
    sweep_.sweep(file.parent_path());
    return std::make_unique<StagedDiskDocument>(file);
}

void writeTrackDocument(const std::filesystem::path& chosen, const PointTable& table, std::size_t first,
                        std::size_t last, DocumentWriter& documents)
{
    const auto place = documentPlace(chosen);
    documents.write(place.file, kmlDocument(place.nameLine, table, first, last));
}

}  // namespace kld2kml
