/*
 * Checks ProfileFile, which reads and writes one value at a time in a file of sections and
 * key=value lines. Reading matches names in any case, trims blanks, takes off one pair of quotes,
 * and skips comment lines and a byte-order mark. It uses the first of duplicate sections and keys
 * and falls back on the default. Writing changes only the line it sets, keeps the file's own line
 * breaks and everything else, and leaves nothing behind when refused.
 */
#include "profile_file.h"

#include <gtest/gtest.h>

#include "failure.h"
#include "test_support.h"

namespace kld2kml {
namespace {

using test::contentsOf;
using test::TemporaryFolder;
using test::writeFile;

// A test name made of a case's description.
constexpr auto caseName = [](const auto& info) {
    // GoogleTest names may hold only letters, digits and underscores, so every other character
    // becomes '_': "names match without case" turns into names_match_without_case. The cast keeps
    // std::isalnum from getting a negative char.
    std::string name = info.param.what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
};

struct ReadCase {
    const char* what;
    std::string file;
    const char* value;  // of key "N,S" in section "CONFIG", default "default"
};

class Read : public testing::TestWithParam<ReadCase> {};

TEST_P(Read, FindsTheValue)
{
    TemporaryFolder folder;
    writeFile(folder / "config.ini", GetParam().file);
    EXPECT_EQ(ProfileFile(folder / "config.ini").readString("CONFIG", "N,S", "default"), GetParam().value);
}

// The duplicate-section case gives the default because only the first [CONFIG] is searched, and a
// key above every section belongs to none.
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
                    ReadCase{"empty value", "[CONFIG]\nN,S=\n", ""},
                    ReadCase{"missing key", "[CONFIG]\nW,E=1\n", "default"},
                    ReadCase{"empty file", "", "default"}),
    caseName);

TEST(ProfileFile, CutsValuesAfter2047Characters)
{
    TemporaryFolder folder;
    // 2047 a's and a b make 2048 characters, of which only the first 2047 are read back.
    writeFile(folder / "config.ini", "[CONFIG]\nN,S=" + std::string(2047, 'a') + "b\n");
    EXPECT_EQ(ProfileFile(folder / "config.ini").readString("CONFIG", "N,S", ""), std::string(2047, 'a'));
}

TEST(ProfileFile, MissingFileGivesTheDefault)
{
    TemporaryFolder folder;
    EXPECT_EQ(ProfileFile(folder / "config.ini").readString("CONFIG", "N,S", "-0.01"), "-0.01");
}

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
    // An empty before leaves the file absent, so the first case writes a new file.
    if (!GetParam().before.empty()) writeFile(file, GetParam().before);
    ProfileFile(file).writeString("CONFIG", "N,S", GetParam().value);
    EXPECT_EQ(contentsOf(file), GetParam().after);
}

// A key that is found is rewritten as N,S=value, with the name as passed and no blanks. A missing
// key goes at the end of its section before any blank lines, and a missing section goes at the
// file's end with CR LF. In the last case CR and LF each become a space, so "1\r\n[CONFIG]" is
// written as "1  [CONFIG]".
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
        // A lone CR ends the last line as CR LF would: what is added starts a line of its own.
        WriteCase{"key after a last line ended by a lone CR", "[CONFIG]\r\nW,E=2\r", "3",
                  "[CONFIG]\r\nW,E=2\r\nN,S=3\r\n"},
        WriteCase{"section after a last line ended by a lone CR", "x=1\r", "3", "x=1\r\n[CONFIG]\r\nN,S=3\r\n"},
        WriteCase{"first of duplicate keys", "[CONFIG]\nN,S=1\nN,S=2\n", "3", "[CONFIG]\nN,S=3\nN,S=2\n"},
        WriteCase{"byte-order mark kept", "\xEF\xBB\xBF[CONFIG]\r\nN,S=1\r\n", "3",
                  "\xEF\xBB\xBF[CONFIG]\r\nN,S=3\r\n"},
        WriteCase{"blanks at the ends are quoted", "", " 0.5 ", "[CONFIG]\r\nN,S=\" 0.5 \"\r\n"},
        WriteCase{"a line break cannot add lines", "", "1\r\n[CONFIG]\nW,E=9", "[CONFIG]\r\nN,S=1  [CONFIG] W,E=9\r\n"}),
    caseName);

TEST(ProfileFile, ValuesRoundTripExactly)
{
    TemporaryFolder folder;
    const ProfileFile file(folder / "config.ini");
    // Each value goes through writeString and back through readString, including blanks at its
    // ends, quotes alone or in pairs, and the characters ; # = [ that the format gives meaning to.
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
    try {
        ProfileFile(file).writeString("CONFIG", "N,S", "1");
        // FAIL is reached only if writeString returned instead of throwing.
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), "Unable to write to " + pathText(file));
    }
    // Only the folder itself remains, still empty, so the refused write left no file beside it or
    // in it.
    EXPECT_EQ(folder.names(), std::vector<std::string>{"config.ini"});
    EXPECT_TRUE(std::filesystem::is_empty(file));
}

}  // namespace
}  // namespace kld2kml
