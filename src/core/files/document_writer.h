#pragma once

// Where documents go: a document staged, written and committed whole, on disk or in memory.

#include <filesystem>
#include <memory>
#include <string_view>

#include "files/whole_file.h"

namespace kld2kml {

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
