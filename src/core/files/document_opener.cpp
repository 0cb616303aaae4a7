/*
 * Wraps a document writer so that documents may be opened once committed. stage returns a Staged
 * that forwards bytes to the inner staged document; on commit it commits that document first, then
 * reports the file to its owner. committed then opens the file, counts it as left, or does
 * nothing.
 */
#include "files/document_opener.h"

#include <string_view>
#include <utility>

namespace kld2kml {

class OpeningDocuments::Staged final : public StagedDocument {
public:
    Staged(OpeningDocuments& owner, std::unique_ptr<StagedDocument> staged, std::filesystem::path file)
        : owner_(owner), staged_(std::move(staged)), file_(std::move(file))
    {
    }
    void append(std::string_view bytes) override { staged_->append(bytes); }
    void commit() override
    {
        // The inner commit comes first, so a document is opened only once it is complete; if that
        // commit throws, the owner never hears of the file.
        staged_->commit();
        owner_.committed(file_);
    }

private:
    // A Staged refers to its owner, so the OpeningDocuments must outlive every document it stages.
    OpeningDocuments& owner_;
    std::unique_ptr<StagedDocument> staged_;
    std::filesystem::path file_;
};

OpeningDocuments::OpeningDocuments(DocumentWriter& documents, DocumentOpener& opener, std::size_t most,
                                   std::function<bool(const std::filesystem::path&)> opens)
    : documents_(documents), opener_(opener), most_(most), opens_(std::move(opens))
{
}

std::unique_ptr<StagedDocument> OpeningDocuments::stage(const std::filesystem::path& file)
{
    return std::make_unique<Staged>(*this, documents_.stage(file), file);
}

void OpeningDocuments::committed(const std::filesystem::path& file)
{
    // After the opener has once found no program, later documents are neither opened nor counted
    // as left.
    if (!opens_(file) || noProgram_) return;
    // With most 3, the fourth and fifth documents to open are not opened and leave left_ at 2.
    if (opened_ >= most_) {
        ++left_;
        return;
    }
    if (opener_.open(file))
        ++opened_;
    else
        noProgram_ = true;
}

}  // namespace kld2kml
