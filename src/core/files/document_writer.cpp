/*
 * DiskDocuments stages each document as a StagedFile at its own path, first sweeping that path's
 * folder of stale temporary files. The staged document's append and commit pass straight through
 * to that file.
 */
#include "files/document_writer.h"

#include "failure.h"
#include "files/whole_file.h"

namespace kld2kml {

namespace {

class StagedDiskDocument final : public StagedDocument {
public:
    // "Stream write error" names no file, so a write's reason is prefixed with the file's name; a
    // creation failure names it in the message itself.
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
    // Only the first document staged in a folder sweeps it, so a run writing many files there
    // scans the folder once.
    sweep_.sweep(file.parent_path());
    return std::make_unique<StagedDiskDocument>(file);
}

}  // namespace kld2kml
