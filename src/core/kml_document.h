#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "document_format.h"
#include "point_table.h"
#include "whole_file.h"

namespace kld2kml {

// The file a chosen document name is written to: the name itself when it ends
// in ".kml" (any case), else the name with ".kml" appended.
std::filesystem::path documentFileName(const std::filesystem::path& chosen);

// The KML document of the rows first … last (inclusive; none when last < first)
// of the table, named nameLine. Every line ends in CR LF.
std::string kmlDocument(std::string_view nameLine, const PointTable& table, std::size_t first, std::size_t last);
// The document in its three parts, each added at the end of `text`: the
// head, up to and with the coordinates' opening line; the point lines of the
// rows first … last; the tail after them.
void appendDocumentHead(std::string& text, std::string_view nameLine);
void appendPointLines(std::string& text, const PointTable& table, std::size_t first, std::size_t last);
void appendPointLines(std::string& text, std::span<const PointTable::Point> points);
void appendDocumentTail(std::string& text);
// The room the point lines of `points` rows can take at most.
std::size_t pointLinesRoom(std::size_t points);

// The KML document of `tracks`, named `name` (any text: it is made a name
// line here), its lines drawn in `style`: trackDocument's KML.
std::string kmlTrackDocument(std::string_view name, std::span<const DocumentTrack> tracks, const LineStyle& style);

// The name line of a document: the chosen name as UTF-8 text with "&", "<"
// and ">" escaped, and U+FFFD for each byte that is not part of a UTF-8
// character and each character XML does not allow.
std::string documentNameLine(std::string_view chosen);

// What a chosen document name makes: the file written, documentFileName of
// the name, and the name line inside it, documentNameLine of its text.
struct DocumentPlace {
    std::filesystem::path file;
    std::string nameLine;
};
DocumentPlace documentPlace(const std::filesystem::path& chosen);

// A document being written, which nobody sees until it takes its name.
class StagedDocument {
public:
    virtual ~StagedDocument() = default;
    // Adds bytes at the end of the document.
    virtual void append(std::string_view bytes) = 0;
    // Gives the document its name, whole or not at all. Once only.
    virtual void commit() = 0;
};

// Where documents go: the programs write files; a test may keep them in
// memory. A document is staged, written, then committed: documents may be
// staged and written on any thread, several at once; commits come from the
// run's own thread, in the run's order. Each step fails with
// "Cannot create file %s" (the file) or "Stream write error", with the
// system's reason; a write's reason names the document first.
class DocumentWriter {
public:
    virtual ~DocumentWriter() = default;
    virtual std::unique_ptr<StagedDocument> stage(const std::filesystem::path& file) = 0;
    // Writes `bytes` as `file`, whole or not at all.
    void write(const std::filesystem::path& file, std::string_view bytes)
    {
        const auto document = stage(file);
        document->append(bytes);
        document->commit();
    }
};

// Documents as files, each written whole or not at all. The first document
// staged in a folder first clears it of the temporary files that runs ended
// by force left there.
class DiskDocuments final : public DocumentWriter {
public:
    std::unique_ptr<StagedDocument> stage(const std::filesystem::path& file) override;

private:
    StaleFileSweep sweep_;
};

}  // namespace kld2kml
