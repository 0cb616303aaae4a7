/*
 * Checks that a failed commit through DiskDocuments reports "Cannot create file" with the path,
 * followed by the system's words for the cause. Each DocumentFault builds a broken path in a fresh
 * temporary folder and may also act between staging and commit. The expected reason is given both
 * as a POSIX code and as a Windows code, and test::systemWords picks the one for this system. The
 * test also checks that what() joins the message and the reason with a colon.
 */
#include "files/document_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <system_error>

#include "failure.h"
#include "failure_of.h"
#include "test_support.h"
#include "windows_error_codes.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;
using test::kAccessDenied;
using test::kPathNotFound;
using test::TemporaryFolder;

// A document that cannot be written, and why.
struct DocumentFault {
    const char* what;
    // Lets gtest print the case by its name.
    friend void PrintTo(const DocumentFault& shown, std::ostream* out) { *out << shown.what; }
    // Makes the fault in the folder; the document's file.
    std::function<fs::path(const TemporaryFolder&)> make;
    // Done between the document's staging and its commit.
    std::function<void(const TemporaryFolder&)> meanwhile;
    // The codes the same fault gives on POSIX and on Windows. They can differ: a file standing
    // where a folder must be is not_a_directory on POSIX but path-not-found on Windows.
    std::errc posix;
    unsigned long windows;
};

class DocumentFaults : public testing::TestWithParam<DocumentFault> {};

TEST_P(DocumentFaults, SayCannotCreateFileAndWhy)
{
    TemporaryFolder folder;
    const fs::path file = GetParam().make(folder);
    DiskDocuments documents;
    const Failure failure = test::failureOf([&] {
        const auto document = documents.stage(file);
        document->append("<kml/>\r\n");
        // Runs after the append, so a fault made here shows up only at commit.
        GetParam().meanwhile(folder);
        document->commit();
    });
    EXPECT_EQ(failure.message(), "Cannot create file " + pathText(file));
    EXPECT_EQ(failure.reason(), test::systemWords(GetParam().posix, GetParam().windows));
    EXPECT_EQ(std::string(failure.what()), failure.message() + ": " + failure.reason());
}

const auto kNothingMeanwhile = [](const TemporaryFolder&) {};

INSTANTIATE_TEST_SUITE_P(
    Causes, DocumentFaults,
    testing::Values(DocumentFault{"MissingFolder",
                                  [](const TemporaryFolder& folder) { return folder / "gone" / "walk-1.kml"; },
                                  kNothingMeanwhile, std::errc::no_such_file_or_directory, kPathNotFound},
                    // Refused for root too.
                    DocumentFault{"FileWhereTheFolderMustBe",
                                  [](const TemporaryFolder& folder) {
                                      // A plain file named out makes out/walk-1.kml unreachable.
                                      test::writeFile(folder / "out", "a file");
                                      return folder / "out" / "walk-1.kml";
                                  },
                                  kNothingMeanwhile, std::errc::not_a_directory, kPathNotFound},
                    DocumentFault{"FolderWhereTheDocumentMustBe",
                                  [](const TemporaryFolder& folder) {
                                      // A folder already holds the document's name, which is
                                      // is_a_directory on POSIX and access denied on Windows.
                                      fs::create_directory(folder / "walk-1.kml");
                                      return folder / "walk-1.kml";
                                  },
                                  kNothingMeanwhile, std::errc::is_a_directory, kAccessDenied},
                    DocumentFault{"FolderThatVanished",
                                  [](const TemporaryFolder& folder) {
                                      // The folder exists when the document is staged. The
                                      // meanwhile step removes it before the commit, so the commit
                                      // finds it gone.
                                      fs::create_directory(folder / "out");
                                      return folder / "out" / "walk-1.kml";
                                  },
                                  [](const TemporaryFolder& folder) { fs::remove_all(folder / "out"); },
                                  std::errc::no_such_file_or_directory, kPathNotFound}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace kld2kml
