// Failures say what and why: each message keeps its own wording first and
// carries the system's reason for it.

#include <gtest/gtest.h>

#include <functional>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "failure.h"
#include "files/document_writer.h"
#include "formats/kml_document.h"
#include "test_support.h"
#include "track/track_file.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;

// Windows' error codes (ERROR_FILE_NOT_FOUND …), which are the same everywhere.
constexpr unsigned long kFileNotFound = 2;
// The Windows error expected when some folder on the path is missing or not a folder.
constexpr unsigned long kPathNotFound = 3;
// The Windows error expected when the path names a folder where a file must be.
constexpr unsigned long kAccessDenied = 5;
// Used only by the Windows test where another program holds the file.
constexpr unsigned long kSharingViolation = 32;

std::string words(std::errc posix, unsigned long windows)
{
    // Each case states its cause once for both platforms, as a POSIX condition and a Windows code,
    // and systemWords gives the system's wording for it.
    return test::systemWords(posix, windows);
}

TEST(Failure, JoinsItsReasonAfterAColonOrPutsItOnALineOfItsOwnInABox)
{
    // A failure and the two renderings of it: on one line, and for a message box.
    struct Case {
        Failure failure;
        const char* line;
        const char* box;
    };
    // An empty reason counts as no reason: no colon and no line break are added.
    const Case cases[] = {
        {Failure("Cannot open file /a.cld", "No such file or directory"),
         "Cannot open file /a.cld: No such file or directory", "Cannot open file /a.cld\nNo such file or directory"},
        {Failure("Stream write error", "/out/a-1.kml: No space left on device"),
         "Stream write error: /out/a-1.kml: No space left on device",
         "Stream write error\n/out/a-1.kml: No space left on device"},
        {Failure("Stream write error"), "Stream write error", "Stream write error"},
        {Failure("Stream write error", ""), "Stream write error", "Stream write error"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(messageOf(c.failure), c.line);
        EXPECT_EQ(boxMessageOf(c.failure), c.box);
    }
}

TEST(Failure, TheSystemsWordsEndWithoutAStopOrALineBreak)
{
    for (const auto error : {std::errc::no_such_file_or_directory, std::errc::no_space_on_device}) {
        // The words are checked under both conditions, because the failure messages join them
        // after a colon.
        const auto text = words(error, 2);
        ASSERT_FALSE(text.empty());
        // A trailing stop or line break would look wrong once the words are joined into a longer
        // message.
        EXPECT_NE(text.back(), '.') << text;
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    }
}

// A document that cannot be written, and why.
struct DocumentFault {
    // Names the case in output and, through the generator at the end of the suite, in the test's
    // name.
    const char* what;
    friend void PrintTo(const DocumentFault& shown, std::ostream* out) { *out << shown.what; }
    // Makes the fault in the folder; the document's file.
    std::function<fs::path(const TemporaryFolder&)> make;
    // Done between the document's staging and its commit.
    std::function<void(const TemporaryFolder&)> meanwhile;
    // The error condition expected on POSIX systems.
    std::errc posix;
    // The error code expected on Windows.
    unsigned long windows;
};

class DocumentFaults : public testing::TestWithParam<DocumentFault> {};

TEST_P(DocumentFaults, SayCannotCreateFileAndWhy)
{
    TemporaryFolder folder;
    const fs::path file = GetParam().make(folder);
    DiskDocuments documents;
    // The fault may surface at staging or at commit; either way the Failure must name the
    // document's path.
    try {
        const auto document = documents.stage(file);
        document->append("<kml/>\r\n");
        GetParam().meanwhile(folder);
        document->commit();
        // Reached only if every step succeeded, which is an error for this test.
        FAIL() << "written";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "Cannot create file " + pathText(file));
        EXPECT_EQ(failure.reason(), words(GetParam().posix, GetParam().windows));
        // what() must be the message and the reason joined by ": ".
        EXPECT_EQ(std::string(failure.what()), failure.message() + ": " + failure.reason());
    }
}

// For faults that are already in place before staging.
const auto kNothingMeanwhile = [](const TemporaryFolder&) {};

INSTANTIATE_TEST_SUITE_P(
    Causes, DocumentFaults,
    testing::Values(DocumentFault{"MissingFolder",
                                  [](const TemporaryFolder& folder) { return folder / "gone" / "walk-1.kml"; },
                                  kNothingMeanwhile, std::errc::no_such_file_or_directory, kPathNotFound},
                    // Refused for root too.
                    DocumentFault{"FileWhereTheFolderMustBe",
                                  [](const TemporaryFolder& folder) {
                                      // A plain file named out makes the document's parent
                                      // something that is not a folder.
                                      test::writeFile(folder / "out", "a file");
                                      return folder / "out" / "walk-1.kml";
                                  },
                                  kNothingMeanwhile, std::errc::not_a_directory, kPathNotFound},
                    DocumentFault{"FolderWhereTheDocumentMustBe",
                                  [](const TemporaryFolder& folder) {
                                      // A folder takes the document's own name, so the file cannot
                                      // be created there.
                                      fs::create_directory(folder / "walk-1.kml");
                                      return folder / "walk-1.kml";
                                  },
                                  kNothingMeanwhile, std::errc::is_a_directory, kAccessDenied},
                    DocumentFault{"FolderThatVanished",
                                  [](const TemporaryFolder& folder) {
                                      // The folder exists when the document is staged and is
                                      // removed before the commit, so the failure can only come at
                                      // commit.
                                      fs::create_directory(folder / "out");
                                      return folder / "out" / "walk-1.kml";
                                  },
                                  [](const TemporaryFolder& folder) { fs::remove_all(folder / "out"); },
                                  std::errc::no_such_file_or_directory, kPathNotFound}),
    [](const auto& info) { return std::string(info.param.what); });

// A track file that cannot be read, and why.
struct TrackFileFault {
    const char* what;
    friend void PrintTo(const TrackFileFault& shown, std::ostream* out) { *out << shown.what; }
    std::function<fs::path(const TemporaryFolder&)> make;
    std::errc posix;
    unsigned long windows;
};

class TrackFileFaults : public testing::TestWithParam<TrackFileFault> {};

TEST_P(TrackFileFaults, SayCannotOpenFileAndWhy)
{
    TemporaryFolder folder;
    const fs::path file = GetParam().make(folder);
    try {
        // Loading must throw; returning means the file was read.
        FileImage::load(file);
        FAIL() << "read";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "Cannot open file " + pathText(file));
        EXPECT_EQ(failure.reason(), words(GetParam().posix, GetParam().windows));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Causes, TrackFileFaults,
    testing::Values(TrackFileFault{"MissingFile", [](const TemporaryFolder& folder) { return folder / "walk.cld"; },
                                   std::errc::no_such_file_or_directory, kFileNotFound},
                    TrackFileFault{"Folder",
                                   [](const TemporaryFolder& folder) {
                                       // A folder carries the track file's name.
                                       fs::create_directory(folder / "walk.cld");
                                       return folder / "walk.cld";
                                   },
                                   std::errc::is_a_directory, kAccessDenied},
                    TrackFileFault{"FileWhereAFolderMustBe",
                                   [](const TemporaryFolder& folder) {
                                       // A plain file stands where the track file's folder must
                                       // be.
                                       test::writeFile(folder / "day", "a file");
                                       return folder / "day" / "walk.cld";
                                   },
                                   std::errc::not_a_directory, kPathNotFound}),
    [](const auto& info) { return std::string(info.param.what); });

#ifdef _WIN32
TEST(TrackFileFaults, AFileAnotherProgramHoldsSaysCannotOpenFileAndWhy)
{
    TemporaryFolder folder;
    const auto file = folder / "walk.cld";
    // The file must exist, so the only thing that stops the load is the handle below.
    test::writeFile(file, std::string(68, '\0'));
    // Held for writing, shared with nobody.
    const HANDLE held =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        FileImage::load(file);
        ADD_FAILURE() << "read";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "Cannot open file " + pathText(file));
        // No POSIX condition is given, because only Windows has this error.
        EXPECT_EQ(failure.reason(), words({}, kSharingViolation));
    }
    // Released after the check so the file is no longer held once the test ends.
    CloseHandle(held);
}
#endif

}  // namespace
}  // namespace kld2kml
