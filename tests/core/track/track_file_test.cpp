/*
 * Checks that loading a track file which cannot be opened throws a Failure whose message names the
 * file and whose reason gives the system's cause. Each parameter builds its faulty path inside a
 * fresh temporary folder. It also carries the expected cause as both a POSIX condition and a
 * Windows error code. On Windows a further test holds the file open with no sharing to provoke a
 * sharing violation.
 */
#include "track/track_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

#include "failure.h"
#include "failure_of.h"
#include "test_support.h"
#include "windows_error_codes.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;
using test::kAccessDenied;
using test::kFileNotFound;
using test::kPathNotFound;
using test::TemporaryFolder;

// A track file that cannot be read, and why.
struct TrackFileFault {
    const char* what;
    // Lets the test output show the fault's label instead of raw bytes.
    friend void PrintTo(const TrackFileFault& shown, std::ostream* out) { *out << shown.what; }
    // Creates whatever the fault needs in the folder and returns the path to load.
    std::function<fs::path(const TemporaryFolder&)> make;
    std::errc posix;
    unsigned long windows;
};

class TrackFileFaults : public testing::TestWithParam<TrackFileFault> {};

TEST_P(TrackFileFaults, SayCannotOpenFileAndWhy)
{
    TemporaryFolder folder;
    const fs::path file = GetParam().make(folder);
    // The helper runs the load and returns the Failure it throws.
    const Failure failure = test::failureOf([&] { FileImage::load(file); });
    EXPECT_EQ(failure.message(), "Cannot open file " + pathText(file));
    EXPECT_EQ(failure.reason(), test::systemWords(GetParam().posix, GetParam().windows));
}

INSTANTIATE_TEST_SUITE_P(
    Causes, TrackFileFaults,
    testing::Values(TrackFileFault{"MissingFile", [](const TemporaryFolder& folder) { return folder / "walk.cld"; },
                                   std::errc::no_such_file_or_directory, kFileNotFound},
                    TrackFileFault{"Folder",
                                   [](const TemporaryFolder& folder) {
                                       // A folder under the track file's name: POSIX reports a
                                       // directory, Windows reports access denied.
                                       fs::create_directory(folder / "walk.cld");
                                       return folder / "walk.cld";
                                   },
                                   std::errc::is_a_directory, kAccessDenied},
                    TrackFileFault{"FileWhereAFolderMustBe",
                                   [](const TemporaryFolder& folder) {
                                       // A plain file used as a path component: POSIX reports not
                                       // a directory, Windows reports path not found.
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
    // The file must exist for OPEN_EXISTING to open it.
    test::writeFile(file, std::string(68, '\0'));
    // Held for writing, shared with nobody.
    const HANDLE held =
        CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Share mode 0 makes every other open of the file fail while this handle lives.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const Failure failure = test::failureOf([&] { FileImage::load(file); });
    EXPECT_EQ(failure.message(), "Cannot open file " + pathText(file));
    // Only the Windows code is given; the POSIX condition is left empty.
    EXPECT_EQ(failure.reason(), test::systemWords({}, test::kSharingViolation));
    CloseHandle(held);
}
#endif

}  // namespace
}  // namespace kld2kml
