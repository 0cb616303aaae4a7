#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "point_table.h"

namespace kld2kml {

// The file a chosen document name is written to: the name itself when it ends
// in ".kml" (any case), else the name with ".kml" appended.
std::filesystem::path documentFileName(const std::filesystem::path& chosen);

// The KML document of the rows first … last (inclusive; none when last < first)
// of the table, named nameLine. Every line ends in CR LF.
std::string kmlDocument(std::string_view nameLine, const PointTable& table, std::size_t first, std::size_t last);
// The same document formed in `document`, in place of what it held; its room
// is kept from one document to the next.
void formKmlDocument(std::string& document, std::string_view nameLine, const PointTable& table, std::size_t first,
                     std::size_t last);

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

// A document made ready to take its name, which nobody sees until it does.
class StagedDocument {
public:
    virtual ~StagedDocument() = default;
    // Gives the document its name, whole or not at all. Once only.
    virtual void commit() = 0;
};

// Where documents go: the programs write files, tests and the fuzzer keep
// them in memory. A document is staged, then committed: stages may be made on
// any thread, for several files at once; commits come from the run's own
// thread, in the run's order. Both fail with "Cannot create file %s" (the
// file) or "Stream write error".
class DocumentWriter {
public:
    virtual ~DocumentWriter() = default;
    virtual std::unique_ptr<StagedDocument> stage(const std::filesystem::path& file, std::string_view bytes) = 0;
    // Writes `bytes` as `file`, whole or not at all.
    void write(const std::filesystem::path& file, std::string_view bytes) { stage(file, bytes)->commit(); }
};

// Documents as files, each written whole or not at all.
class DiskDocuments final : public DocumentWriter {
public:
    std::unique_ptr<StagedDocument> stage(const std::filesystem::path& file, std::string_view bytes) override;
};

// Documents kept in memory, in the order committed: the run for tests and
// the fuzzer, with no disk in the way.
class MemoryDocuments : public DocumentWriter {
public:
    std::vector<std::pair<std::filesystem::path, std::string>> written;
    std::unique_ptr<StagedDocument> stage(const std::filesystem::path& file, std::string_view bytes) override;
};

// Writes the document of rows first … last at the documentPlace of the chosen name.
void writeTrackDocument(const std::filesystem::path& chosen, const PointTable& table, std::size_t first,
                        std::size_t last, DocumentWriter& documents);

}  // namespace kld2kml
