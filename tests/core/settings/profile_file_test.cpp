/*
 * Tests ProfileFile, which reads and writes string values by section and key in an INI-style
 * settings file. readString returns the given default when the key is not found. state() tells
 * whether the file was Read, Missing, Unreadable or Undecodable. writeString changes only the
 * key's own line or adds one, and keeps comments, other sections, line ends, a byte-order mark and
 * UTF-16. Where the file could not be read whole, writeString throws a Failure naming the file and
 * leaves its bytes untouched. Each test works in a TemporaryFolder of its own.
 */
#include "settings/profile_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "failure.h"
#include "failure_of.h"
#include "test_support.h"

namespace kld2kml {
namespace {

using test::caseName;
using test::contentsOf;
using test::TemporaryFolder;
using test::writeFile;

// One file's text and the value readString should find in it.
struct ReadCase {
    const char* what;
    std::string file;
    const char* value;  // of key "N,S" in section "CONFIG", default "default"
};

class Read : public testing::TestWithParam<ReadCase> {};

// Writes the case's text to config.ini and reads key "N,S" of section "CONFIG" with the default
// "default".
TEST_P(Read, FindsTheValue)
{
    TemporaryFolder folder;
    writeFile(folder / "config.ini", GetParam().file);
    EXPECT_EQ(ProfileFile(folder / "config.ini").readString("CONFIG", "N,S", "default"), GetParam().value);
}

// Only the first section of a name is searched, so "first duplicate section" gives the default
// although a later CONFIG holds N,S. A key before any section belongs to none. A quote kept only
// at the start stays in the value. A lone CR, a lone LF and CR LF each end one line, so LF
// followed by CR makes an empty line between.
INSTANTIATE_TEST_SUITE_P(
    Cases, Read,
    testing::Values(ReadCase{"plain", "[CONFIG]\r\nN,S=0.5\r\nW,E=1\r\n", "0.5"},
                    ReadCase{"names match without case", "[config]\nn,s=0.5\n", "0.5"},
                    ReadCase{"blanks around names and values", "  [ CONFIG ]  \n  N,S\t=  0.5 \t\n", "0.5"},
                    ReadCase{"one pair of quotes", "[CONFIG]\nN,S=\" 0.5 \"\n", " 0.5 "},
                    ReadCase{"a lone quote stays", "[CONFIG]\nN,S=\"0.5\n", "\"0.5"},
                    ReadCase{"comments are not keys", "[CONFIG]\n;N,S=1\n#N,S=2\nN,S=3\n", "3"},
                    ReadCase{"first duplicate key", "[CONFIG]\nN,S=1\nN,S=2\n", "1"},
                    ReadCase{"first duplicate section", "[CONFIG]\nW,E=1\n[CONFIG]\nN,S=2\n", "default"},
                    ReadCase{"other section", "[OTHER]\nN,S=1\n[CONFIG]\nN,S=2\n", "2"},
                    ReadCase{"key outside any section", "N,S=1\n[CONFIG]\n", "default"},
                    ReadCase{"byte-order mark", "\xEF\xBB\xBF[CONFIG]\r\nN,S=4\r\n", "4"},
                    ReadCase{"no final line break", "[CONFIG]\nN,S=5", "5"},
                    ReadCase{"old Mac line ends", "[CONFIG]\rW,E=1\rN,S=6\r", "6"},
                    ReadCase{"CR alone ends a key's line", "[CONFIG]\r\nN,S=7\rW,E=1\r\n", "7"},
                    ReadCase{"CR alone ends a section's line", "[OTHER]\rN,S=1\r[CONFIG]\rN,S=8", "8"},
                    ReadCase{"LF CR is two line ends", "[CONFIG]\n\rN,S=9\n", "9"},
                    ReadCase{"empty value", "[CONFIG]\nN,S=\n", ""},
                    ReadCase{"missing key", "[CONFIG]\nW,E=1\n", "default"}, ReadCase{"empty file", "", "default"}),
    caseName);

// Of 2047 'a' and then 'b', only the 2047 'a' are read.
TEST(ProfileFile, CutsValuesAfter2047Characters)
{
    TemporaryFolder folder;
    writeFile(folder / "config.ini", "[CONFIG]\nN,S=" + std::string(2047, 'a') + "b\n");
    EXPECT_EQ(ProfileFile(folder / "config.ini").readString("CONFIG", "N,S", ""), std::string(2047, 'a'));
    // Never within a character: one that the cut would split is left out
    // whole, so that a save writes back what was read.
    for (const std::size_t before : {2045u, 2046u}) {
        // The three-byte euro sign after 2045 or 2046 'a' would cross the 2047th byte, so it is
        // dropped whole and only the 'a' remain.
        writeFile(folder / "config.ini", "[CONFIG]\nN,S=" + std::string(before, 'a') + "\xE2\x82\xAC\n");
        ProfileFile file(folder / "config.ini");
        const std::string read = file.readString("CONFIG", "N,S", "");
        EXPECT_EQ(read, std::string(before, 'a')) << before;
        // Writing the shortened value back and reading it again gives the same text.
        file.writeString("CONFIG", "N,S", read);
        EXPECT_EQ(file.readString("CONFIG", "N,S", ""), read) << before;
    }
}

TEST(ProfileFile, MissingFileGivesTheDefault)
{
    TemporaryFolder folder;
    // Without a file the default comes back unchanged.
    EXPECT_EQ(ProfileFile(folder / "config.ini").readString("CONFIG", "N,S", "-0.01"), "-0.01");
}

// One file's bytes before a write of "N,S" in "CONFIG", and the bytes expected after it.
struct WriteCase {
    const char* what;
    std::string before;
    const char* value;  // written to "N,S" of "CONFIG"
    std::string after;
};

class Write : public testing::TestWithParam<WriteCase> {};

TEST_P(Write, ChangesOnlyItsOwnLine)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    // An empty before means no file exists yet, as the "new file" case needs.
    if (!GetParam().before.empty()) writeFile(file, GetParam().before);
    ProfileFile(file).writeString("CONFIG", "N,S", GetParam().value);
    EXPECT_EQ(contentsOf(file), GetParam().after);
}

// A line found without regard to case is rewritten as "N,S=value", with blanks dropped. A new key
// goes at the end of its section, before blank lines. A new section goes at the end of the file.
// Added lines end in CR LF even in LF or old Mac files. In a value, CR and LF each become a blank,
// so a value cannot start a line of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, Write,
    testing::Values(
        WriteCase{"new file", "", "-0.01", "[CONFIG]\r\nN,S=-0.01\r\n"},
        WriteCase{"in place, keeping comments and other sections",
                  "; saved corrections\r\n[other]\r\nx=1\r\n[config]\r\n# mine\r\nn,s = 1\r\nW,E=2\r\n", "0.5",
                  "; saved corrections\r\n[other]\r\nx=1\r\n[config]\r\n# mine\r\nN,S=0.5\r\nW,E=2\r\n"},
        WriteCase{"LF file keeps its line breaks", "[CONFIG]\nN,S=1\nW,E=2\n", "3", "[CONFIG]\nN,S=3\nW,E=2\n"},
        WriteCase{"end of its section, before blank lines", "[CONFIG]\r\nW,E=2\r\n\r\n[NEXT]\r\n", "3",
                  "[CONFIG]\r\nW,E=2\r\nN,S=3\r\n\r\n[NEXT]\r\n"},
        WriteCase{"section without final line break", "[CONFIG]\r\nW,E=2", "3", "[CONFIG]\r\nW,E=2\r\nN,S=3\r\n"},
        WriteCase{"new section at the end", "[OTHER]\nx=1", "3", "[OTHER]\nx=1\r\n[CONFIG]\r\nN,S=3\r\n"},
        // A lone CR ends a line as CR LF does: what is added starts a line of
        // its own, and the CR stays as it was.
        WriteCase{"key after a last line ended by a lone CR", "[CONFIG]\r\nW,E=2\r", "3",
                  "[CONFIG]\r\nW,E=2\rN,S=3\r\n"},
        WriteCase{"section after a last line ended by a lone CR", "x=1\r", "3", "x=1\r[CONFIG]\r\nN,S=3\r\n"},
        WriteCase{"first of duplicate keys", "[CONFIG]\nN,S=1\nN,S=2\n", "3", "[CONFIG]\nN,S=3\nN,S=2\n"},
        // An old Mac file: its key is found and replaced in place, not added again.
        WriteCase{"old Mac file in place", "[CONFIG]\rN,S=1\rW,E=2\r", "3", "[CONFIG]\rN,S=3\rW,E=2\r"},
        WriteCase{"old Mac file, key added to its section", "[CONFIG]\rW,E=2\r[NEXT]\rx=1\r", "3",
                  "[CONFIG]\rW,E=2\rN,S=3\r\n[NEXT]\rx=1\r"},
        WriteCase{"byte-order mark kept", "\xEF\xBB\xBF[CONFIG]\r\nN,S=1\r\n", "3",
                  "\xEF\xBB\xBF[CONFIG]\r\nN,S=3\r\n"},
        WriteCase{"blanks at the ends are quoted", "", " 0.5 ", "[CONFIG]\r\nN,S=\" 0.5 \"\r\n"},
        WriteCase{"a line break cannot add lines", "", "1\r\n[CONFIG]\nW,E=9",
                  "[CONFIG]\r\nN,S=1  [CONFIG] W,E=9\r\n"}),
    caseName);

// Each value reads back exactly, though blanks at its ends, quotes and characters such as =, ;, #
// and [ ] would otherwise be changed by reading or parsing.
TEST(ProfileFile, ValuesRoundTripExactly)
{
    TemporaryFolder folder;
    // The one const object serves every write and read in turn.
    const ProfileFile file(folder / "config.ini");
    for (const std::string value : {"", "-0.01", " lead", "trail\t", "\"quoted\"", "\"", "a=b;c#d", "[x]", "北京"}) {
        file.writeString("CONFIG", "W,E", value);
        EXPECT_EQ(file.readString("CONFIG", "W,E", "missing"), value) << value;
    }
}

TEST(ProfileFile, ARefusedWriteFailsNamingTheFileAndChangesNothing)
{
    TemporaryFolder folder;
    // A folder where the file must go: refused for root too.
    const auto file = folder / "config.ini";
    std::filesystem::create_directory(file);
    EXPECT_EQ(test::failureOf([&] { ProfileFile(file).writeString("CONFIG", "N,S", "1"); }).message(),
              "Unable to write to " + pathText(file));
    // The refused write leaves no other file in the folder and nothing inside the folder in the
    // way.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"config.ini"});
    EXPECT_TRUE(std::filesystem::is_empty(file));
}

// Bytes that cannot be decoded as text, and the reason the failure gives.
struct KeptCase {
    const char* what;
    std::string bytes;
    const char* reason;
};

class NeverReplaced : public testing::TestWithParam<KeptCase> {};

// What could not be read would be lost: the file stays byte for byte, and
// the write fails as one the system refuses, saying why.
TEST_P(NeverReplaced, AFileThatCouldNotBeDecoded)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    writeFile(file, GetParam().bytes);
    const Failure failure = test::failureOf([&] { ProfileFile(file).writeString("CONFIG", "N,S", "1"); });
    // Refused as writes the system refuses are, naming the file, with the reason why it was kept.
    EXPECT_EQ(failure.message(), "Unable to write to " + pathText(file));
    EXPECT_EQ(failure.reason(), GetParam().reason);
    // The file still holds exactly the bytes written before.
    EXPECT_EQ(contentsOf(file), GetParam().bytes);
    EXPECT_EQ(folder.names(), std::vector<std::string>{"config.ini"});
}

using namespace std::string_literals;
// The reason every undecodable file gives.
constexpr const char* kNoText = "It holds no text that can be read, so it is left as it is";

// A NUL byte with no mark, UTF-16 text with no mark, an odd byte after a UTF-16 mark, and a
// big-endian high surrogate followed by a unit that is not a low surrogate. None of them decode,
// so each is kept.
INSTANTIATE_TEST_SUITE_P(Cases, NeverReplaced,
                         testing::Values(KeptCase{"a NUL byte without a byte-order mark",
                                                  "[CONFIG]\r\nN,S=1\0\r\nmine=2\r\n"s, kNoText},
                                         KeptCase{"UTF-16 without its mark", "[\0C\0O\0N\0F\0I\0G\0]\0"s, kNoText},
                                         KeptCase{"half a UTF-16 unit", "\xFF\xFE[\0C"s, kNoText},
                                         KeptCase{"a lone surrogate", "\xFE\xFF\xD8\x00\x00["s, kNoText}),
                         caseName);

#ifndef _WIN32
TEST(ProfileFile, AFileTheUserMayNotReadIsNeverReplaced)
{
    // Skipped as root, whose read of the file would not be refused.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    writeFile(file, "[CONFIG]\r\nN,S=1\r\nmine=2\r\n");
    // Leaves only write permission, so reading fails and writing alone would succeed.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write);
    const Failure failure = test::failureOf([&] { ProfileFile(file).writeString("CONFIG", "N,S", "3"); });
    EXPECT_EQ(failure.message(), "Unable to write to " + pathText(file));
    // The reason quotes the system's text for a permission refusal.
    EXPECT_EQ(failure.reason(), "It cannot be read (" + reasonOf(std::make_error_code(std::errc::permission_denied)) +
                                    "), so it is left as it is");
    // Read permission is given back so that the file's bytes can be checked.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(contentsOf(file), "[CONFIG]\r\nN,S=1\r\nmine=2\r\n");
}
#endif

TEST(ProfileFile, AUtf16FileIsReadAndWrittenBackInUtf16)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    using namespace std::string_literals;
    // "[CONFIG]\r\nN,S=0,5 北\r\n" in UTF-16 with its byte-order mark, both byte orders.
    const std::u16string text = u"[CONFIG]\r\nN,S=0,5 北\r\n";
    for (const bool little : {true, false}) {
        std::string bytes = little ? "\xFF\xFE"s : "\xFE\xFF"s;
        // Encodes each UTF-16 unit as two bytes in the chosen order. It is used for the text
        // without its mark, which is prepended separately.
        const auto unitsOf = [&](const std::u16string& units) {
            std::string encoded;
            for (char16_t unit : units) {
                const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
                // Little-endian puts the low byte first, big-endian the high byte.
                little ? (encoded += low) += high : (encoded += high) += low;
            }
            return encoded;
        };
        writeFile(file, bytes + unitsOf(text));
        const ProfileFile profile(file);
        // A file with its byte-order mark decodes and counts as Read.
        EXPECT_EQ(profile.state(), ProfileFile::State::Read);
        EXPECT_EQ(profile.readString("CONFIG", "N,S", "missing"), "0,5 北");
        profile.writeString("CONFIG", "W,E", "-0.01");
        // The new key is added after the last line, in the file's own byte order, with its mark
        // kept.
        EXPECT_EQ(contentsOf(file), bytes + unitsOf(text + u"W,E=-0.01\r\n")) << little;
    }
}

TEST(ProfileFile, AFileThatCannotBeReadOrDecodedReadsAsEmpty)
{
    TemporaryFolder folder;
    using namespace std::string_literals;
    // Each row pairs the file's bytes with the state expected after construction.
    const std::pair<std::string, ProfileFile::State> cases[] = {
        {"[CONFIG]\r\nN,S=1\r\n", ProfileFile::State::Read},
        {"\xFF\xFE[\0C\0"s, ProfileFile::State::Read},           // "[C": no key there
        {"\xFF\xFE[\0C"s, ProfileFile::State::Undecodable},      // half a UTF-16 unit
        {"\xFF\xFE\x00\xDC"s, ProfileFile::State::Undecodable},  // a lone low surrogate
        {"[\0C\0O\0N\0"s, ProfileFile::State::Undecodable},      // UTF-16 without its mark
    };
    for (const auto& [bytes, state] : cases) {
        writeFile(folder / "config.ini", bytes);
        const ProfileFile file(folder / "config.ini");
        EXPECT_EQ(file.state(), state) << bytes;
        // Only files that did not read as Read must answer with the default. The first row's key
        // exists and would not.
        if (state != ProfileFile::State::Read) {
            EXPECT_EQ(file.readString("CONFIG", "N,S", "default"), "default");
        }
    }
    std::filesystem::remove(folder / "config.ini");
    // With the file removed, the state is Missing.
    EXPECT_EQ(ProfileFile(folder / "config.ini").state(), ProfileFile::State::Missing);
    std::filesystem::create_directory(folder / "config.ini");
    // A folder in the file's place is Unreadable.
    EXPECT_EQ(ProfileFile(folder / "config.ini").state(), ProfileFile::State::Unreadable);
}

TEST(ProfileFile, AReadOnlyFileIsRefusedAndLeftAsItWas)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    writeFile(file, "[CONFIG]\r\nN,S=1\r\n");
    // Read permission for all, write permission for none.
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    EXPECT_EQ(test::failureOf([&] { ProfileFile(file).writeString("CONFIG", "N,S", "2"); }).message(),
              "Unable to write to " + pathText(file));
    // Owner write permission is added back before the contents are checked.
    std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add);
    EXPECT_EQ(contentsOf(file), "[CONFIG]\r\nN,S=1\r\n");
    EXPECT_EQ(folder.names(), std::vector<std::string>{"config.ini"});
}

#ifndef _WIN32
// Symbolic links are a POSIX user's tool; on Windows they need an administrator.
TEST(ProfileFile, AFileThatIsALinkIsWrittenThroughTheLink)
{
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "shared");
    writeFile(folder / "shared" / "kld2kml.ini", "[CONFIG]\r\nN,S=1\r\n");
    std::filesystem::create_symlink("shared/kld2kml.ini", folder / "config.ini");
    // Writing by the link's name changes the file the link points to.
    ProfileFile(folder / "config.ini").writeString("CONFIG", "N,S", "2");
    // The link itself stays a link and is not replaced by a plain file.
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "config.ini"));
    EXPECT_EQ(contentsOf(folder / "shared" / "kld2kml.ini"), "[CONFIG]\r\nN,S=2\r\n");
    // The target's folder holds only the target afterwards.
    EXPECT_EQ(test::TemporaryFolder::namesIn(folder / "shared"), std::vector<std::string>{"kld2kml.ini"});
}
#endif

// What stands in the place of the settings file: read as no file can be,
// answered with the defaults, never replaced, each refusal saying why; and
// all of it at once, without waiting for a writer or reading on for ever.
struct InPlaceCase {
    // Names the case in test output through PrintTo and caseName.
    const char* what;
    // Makes what stands at the file's path before the ProfileFile is built.
    void (*make)(const std::filesystem::path& file);
    // The reason the refused write must give.
    std::string reason;
};

// Lets googletest print a case by its description rather than by its bytes.
void PrintTo(const InPlaceCase& place, std::ostream* out)
{
    *out << place.what;
}

class InPlace : public testing::TestWithParam<InPlaceCase> {};

TEST_P(InPlace, IsNeitherReadNorReplaced)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    GetParam().make(file);
    const ProfileFile profile(file);
    // Every case counts as Unreadable, answers with the default and refuses the write with its own
    // reason.
    EXPECT_EQ(profile.state(), ProfileFile::State::Unreadable);
    EXPECT_EQ(profile.readString("CONFIG", "N,S", "default"), "default");
    const Failure refused = test::failureOf([&] { profile.writeString("CONFIG", "N,S", "2"); });
    EXPECT_EQ(refused.message(), "Unable to write to " + pathText(file));
    EXPECT_EQ(refused.reason(), GetParam().reason);
}

constexpr std::size_t kBound = ProfileFile::kMaxFileSize;

// What can stand in the settings file's place: anything but a larger file
// only where a user can make it.
std::vector<InPlaceCase> inPlaceCases()
{
    // One byte past kBound is refused, and the reason text gives the bound as 4 MiB.
    std::vector<InPlaceCase> cases{
        {"a file one byte past the bound",
         [](const std::filesystem::path& file) { writeFile(file, std::string(kBound + 1, '\n')); },
         "It is larger than a settings file can be (4 MiB), so it is left as it is"}};
#ifndef _WIN32
    // A FIFO at the path: opening it for reading would wait for a writer, yet it is refused as not
    // a regular file.
    cases.push_back({"a FIFO",
                     [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
                     "It is not a regular file, so it is left as it is"});
    // /dev/zero gives bytes without end; through a link it is still refused as not regular.
    cases.push_back({"a link to a device that never ends",
                     [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); },
                     "It is not a regular file, so it is left as it is"});
    // Each link names the other, so resolving the path fails with the system's error for too many
    // levels of links.
    cases.push_back({"a loop of links",
                     [](const std::filesystem::path& file) {
                         std::filesystem::create_symlink("other.ini", file);
                         std::filesystem::create_symlink("config.ini", file.parent_path() / "other.ini");
                     },
                     "It cannot be read (" +
                         reasonOf(std::make_error_code(std::errc::too_many_symbolic_link_levels)) +
                         "), so it is left as it is"});
#endif
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, InPlace, testing::ValuesIn(inPlaceCases()), caseName);

// The bound is inclusive: a file of exactly kBound bytes is read.
TEST(ProfileFile, AFileOfTheBoundItselfIsRead)
{
    TemporaryFolder folder;
    const std::string head = "[CONFIG]\r\nN,S=1\r\n";
    // The head plus enough line breaks to make the file exactly kBound bytes long.
    writeFile(folder / "config.ini", head + std::string(kBound - head.size(), '\n'));
    const ProfileFile profile(folder / "config.ini");
    EXPECT_EQ(profile.state(), ProfileFile::State::Read);
    EXPECT_EQ(profile.readString("CONFIG", "N,S", "default"), "1");
}

}  // namespace
}  // namespace kld2kml
