#pragma once

// Documents kept in memory: the test double of the document writer.

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "files/document_writer.h"

namespace kld2kml::test {

// Documents kept in memory, in the order committed: the run with no disk in
// the way. A document staged but never committed leaves no trace.
class MemoryDocuments : public DocumentWriter {
public:
    std::vector<std::pair<std::filesystem::path, std::string>> written;
    // The most bytes handed over in one append, of any document committed.
    std::size_t largestAppend = 0;
    std::unique_ptr<StagedDocument> stage(const std::filesystem::path& file) override
    {
        return std::make_unique<Staged>(*this, file);
    }

private:
    class Staged final : public StagedDocument {
    public:
        Staged(MemoryDocuments& documents, std::filesystem::path file) : documents_(documents), file_(std::move(file))
        {
        }
        // Workers stage and append; only the committing thread touches the documents.
        void append(std::string_view bytes) override
        {
            largestAppend_ = std::max(largestAppend_, bytes.size());
            bytes_.append(bytes);
        }
        void commit() override
        {
            documents_.largestAppend = std::max(documents_.largestAppend, largestAppend_);
            documents_.written.emplace_back(std::move(file_), std::move(bytes_));
        }

    private:
        MemoryDocuments& documents_;
        std::filesystem::path file_;
        std::string bytes_;
        std::size_t largestAppend_ = 0;
    };
};

}  // namespace kld2kml::test
