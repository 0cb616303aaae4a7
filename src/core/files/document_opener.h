#pragma once

// Documents opened in the desktop's own program: the opener, and a document writer that opens what it commits.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "files/document_writer.h"

namespace kld2kml {

// What opens a document in the desktop's default program for it.
class DocumentOpener {
public:
    virtual ~DocumentOpener() = default;
    // Opens `file` and returns at once; false when no program can open it (no desktop).
    virtual bool open(const std::filesystem::path& file) = 0;
};

// The desktop's opener: on Linux xdg-open, started with the file's absolute
// name as its one argument (no shell, so that no name acts as a command or
// an option), and only where there is a display; on Windows ShellExecuteW.
class DesktopOpener final : public DocumentOpener {
public:
    DesktopOpener() = default;
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;
    ~DesktopOpener() override;
    bool open(const std::filesystem::path& file) override;

private:
    // The openers started and not yet seen to end (Linux), collected as they end.
    std::vector<long> started_;
};

// Documents written through `documents`, each one committed that `opens`
// takes opened by `opener`, the first `most` of them; the ones after are
// counted. Once the opener finds no program, no other is tried.
class OpeningDocuments final : public DocumentWriter {
public:
    OpeningDocuments(DocumentWriter& documents, DocumentOpener& opener, std::size_t most,
                     std::function<bool(const std::filesystem::path&)> opens);
    std::unique_ptr<StagedDocument> stage(const std::filesystem::path& file) override;

    // The documents opened.
    std::size_t opened() const { return opened_; }
    // The documents to open that were past the most.
    std::size_t leftUnopened() const { return left_; }
    // Whether the opener found no program to open a document with.
    bool foundNoProgram() const { return noProgram_; }

private:
    class Staged;
    void committed(const std::filesystem::path& file);

    DocumentWriter& documents_;
    DocumentOpener& opener_;
    std::size_t most_;
    std::function<bool(const std::filesystem::path&)> opens_;
    std::size_t opened_ = 0;
    std::size_t left_ = 0;
    bool noProgram_ = false;
};

}  // namespace kld2kml
