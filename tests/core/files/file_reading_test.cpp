/*
 * Checks FileReading, which opens a file, reports its size and reads it forward in successive
 * chunks. The cases cover short, long and UTF-8 names, an empty file, and files it must refuse.
 * The contents come from numberedBytes and are written with replaceFileWhole, so a read at the
 * wrong offset shows up as mismatched bytes. A refusal surfaces as std::system_error, whose code
 * reasonOf turns into the system's words. The platform tests check that on Windows an open file
 * still admits readers but not writers, and elsewhere that a pipe is refused.
 */
#include "files/file_reading.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "failure.h"
#include "files/whole_file.h"
#include "test_support.h"

namespace kld2kml {
namespace {

namespace fs = std::filesystem;
using test::TemporaryFolder;

// Turns a case's description into a gtest name, which allows only letters, digits and underscores:
// "a short name" becomes a_short_name.
constexpr auto caseName = [](const auto& info) {
    std::string name = info.param.what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
};

// Bytes that differ from one offset to the next, so that a read from the
// wrong place shows.
std::string numberedBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    // i*7 alone repeats every 256 bytes. The i/251 term shifts the pattern once every 251 bytes,
    // so byte 256 is 1793 & 0xFF = 1, while byte 0 is 0.
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return bytes;
}

std::string textOf(const std::vector<std::byte>& bytes, std::size_t count)
{
    return std::string(reinterpret_cast<const char*>(bytes.data()), count);
}

struct ReadCase {
    const char* what;
    std::string name;  // in a folder of its own
};

class ReadFile : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadFile, ReadsOnFromWhereTheLastReadEndedUpToTheEnd)
{
    TemporaryFolder folder;
    const auto file = folder / GetParam().name;
    // Makes the nested folder for the 300-character case. For the other names the parent is the
    // temporary folder itself, which already exists.
    fs::create_directories(file.parent_path());
    const std::string contents = numberedBytes(1000);
    // Written by the writer that takes a name of any length.
    replaceFileWhole(file, contents, "cannot create", "cannot write");

    FileReading reading(file);
    EXPECT_EQ(reading.size(), contents.size());
    std::vector<std::byte> bytes(600);
    ASSERT_EQ(reading.read(std::span(bytes).first(0)), 0u) << "nothing asked, nothing read";
    ASSERT_EQ(reading.read(std::span(bytes).first(300)), 300u);
    EXPECT_EQ(textOf(bytes, 300), contents.substr(0, 300));
    // A full 600-byte read covers bytes 300 to 899, which leaves 100 of the 1000.
    ASSERT_EQ(reading.read(bytes), 600u);
    EXPECT_EQ(textOf(bytes, 600), contents.substr(300, 600));
    ASSERT_EQ(reading.read(bytes), 100u) << "the file ends first";
    EXPECT_EQ(textOf(bytes, 100), contents.substr(900));
    EXPECT_EQ(reading.read(bytes), 0u) << "past the end";
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadFile,
                         testing::Values(ReadCase{"a short name", "track.cld"},
                                         // Past the classic limit of 260 characters of a Windows path.
                                         ReadCase{"a path of 300 characters",
                                                  std::string(150, 'a') + "/" + std::string(150, 'b') + ".cld"},
                                         ReadCase{"a name in UTF-8", "Stra\u00dfe-\u5730\u56fe.cld"}),
                         caseName);

TEST(FileReadingTest, AnEmptyFileHasNothingToRead)
{
    TemporaryFolder folder;
    test::writeFile(folder / "empty.cld", "");
    FileReading reading(folder / "empty.cld");
    EXPECT_EQ(reading.size(), 0u);
    std::vector<std::byte> bytes(16);
    EXPECT_EQ(reading.read(bytes), 0u);
}

struct RefusedCase {
    const char* what;
    std::string name;
    std::errc posix;
    unsigned long windows;
};

class RefusedFile : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFile, FailsWithTheSystemsError)
{
    TemporaryFolder folder;
    // A folder named folder.cld is made for every case, so the third case opens a directory.
    fs::create_directory(folder / "folder.cld");
    try {
        FileReading reading(folder / GetParam().name);
        FAIL() << "opened " << GetParam().what;
    } catch (const std::system_error& failure) {
        // The Windows codes differ between a missing file and a missing folder, while POSIX gives
        // no_such_file_or_directory for both. systemWords picks the code for this system.
        EXPECT_EQ(reasonOf(failure.code()), test::systemWords(GetParam().posix, GetParam().windows));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFile,
    testing::Values(RefusedCase{"a missing file", "missing.cld", std::errc::no_such_file_or_directory, 2},
                    RefusedCase{"a missing folder", "missing/track.cld", std::errc::no_such_file_or_directory, 3},
                    RefusedCase{"a folder", "folder.cld", std::errc::is_a_directory, 5}),
    caseName);

#ifdef _WIN32
TEST(FileReadingTest, OthersMayReadTheFileMeanwhileButNotWriteIt)
{
    TemporaryFolder folder;
    test::writeFile(folder / "track.cld", "bytes");
    const FileReading reading(folder / "track.cld");
    const auto opened = [&](DWORD access) {
        // Both share flags are passed, so whether this open succeeds depends only on how
        // FileReading shares the file.
        const HANDLE file = CreateFileW((folder / "track.cld").c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) return false;
        CloseHandle(file);
        return true;
    };
    EXPECT_TRUE(opened(GENERIC_READ));
    // The write is refused, so the reader shares the file for reading only.
    EXPECT_FALSE(opened(GENERIC_WRITE));
}
#else
TEST(FileReadingTest, APipeHasNoSizeToReadUpTo)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    try {
        // Opens the pipe's read end by name through /dev/fd.
        FileReading reading("/dev/fd/" + std::to_string(ends[0]));
        ADD_FAILURE() << "opened a pipe";
    } catch (const std::system_error& failure) {
        // The expected code is invalid_seek: a pipe has no size to read up to.
        EXPECT_EQ(failure.code(), std::make_error_code(std::errc::invalid_seek));
    }
    ::close(ends[0]);
    ::close(ends[1]);
}
#endif

}  // namespace
}  // namespace kld2kml
