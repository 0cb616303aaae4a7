/*
 * Tests reading and writing the settings file and choosing where it lives. Corrections are kept as
 * the texts given, and faults show only at conversion. A file whose bytes cannot be decoded reads
 * as defaults and is refused on save, left untouched. The datum key is written only after a datum
 * other than WGS-84 has been saved. settingsFileIn chooses from a SettingsPlaces built of the
 * program folder, an installed test, a writable test and the user's folder.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "coords/coordinate.h"
#include "failure.h"
#include "failure_of.h"
#include "test_support.h"

namespace kld2kml {
namespace {

using test::caseName;
using test::contentsOf;
using test::kExecutableSuffix;
using test::TemporaryFolder;
using test::writeFile;

TEST(Settings, TextsThatAreNoNumbersAreKeptAsTheyAre)
{
    TemporaryFolder folder;
    // Save then read gives back the texts as they were saved, including a comma used as the
    // decimal mark.
    saveSettings(folder / "config.ini", {"abc", "0,5"});
    EXPECT_EQ(readSettings(folder / "config.ini"), (Corrections{"abc", "0,5"}));
    // only a conversion finds fault with them
    CoordinateConverter converter;
    EXPECT_THROW(converter.degrees(0, "E", readSettings(folder / "config.ini"), '.'), Failure);
}

TEST(Settings, AFileThatCouldNotBeDecodedIsNeverReplaced)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    using namespace std::string_literals;
    // The s suffix makes a std::string that keeps the NUL and the text after it. A plain literal
    // would end at the NUL.
    const std::string bytes = "[CONFIG]\r\nN,S=0.5\r\n\0another program's file\r\n"s;
    writeFile(file, bytes);
    // The read gives the default corrections, not N,S=0.5, because the file could not be decoded.
    EXPECT_EQ(readSettings(file), (Corrections{"-0.01", "-0.01"}));
    // The save throws the usual write message with a non-empty system reason, and the next checks
    // show the bytes unchanged.
    const Failure failure = test::failureOf([&] { saveSettings(file, {"1", "2"}); });
    EXPECT_EQ(failure.message(), "Unable to write to " + pathText(file));
    EXPECT_FALSE(failure.reason().empty());
    EXPECT_EQ(contentsOf(file), bytes);
}

// The datum beside the corrections: a file that never had another datum
// gets no key for WGS-84, so a first start still writes the two corrections
// alone; once there, the key follows every choice.
TEST(Settings, TheDatumIsWrittenOnlyOnceItIsOtherThanWgs84)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    // With no file there is no datum text, and the datum is WGS-84.
    EXPECT_EQ(readDatumText(file), std::nullopt);
    EXPECT_EQ(readDatum(file), Datum::wgs84);
    saveSettings(file, {"-0.01", "-0.01"});
    saveDatum(file, Datum::wgs84);
    EXPECT_EQ(contentsOf(file), "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\n");
    saveDatum(file, Datum::gcj02);
    EXPECT_EQ(contentsOf(file), "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\nDatum=gcj02\r\n");
    EXPECT_EQ(readDatum(file), Datum::gcj02);
    saveDatum(file, Datum::wgs84);
    EXPECT_EQ(contentsOf(file), "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\nDatum=wgs84\r\n");
    // Read in any case; a text that names no datum is WGS-84 to the window,
    // and kept as it stands for the command line to name.
    for (const auto& [text, datum] : {std::pair{"BD09", Datum::bd09}, {"mars", Datum::wgs84}, {"", Datum::wgs84}}) {
        writeFile(file, std::string("[CONFIG]\r\nDatum=") + text + "\r\n");
        // readDatumText gives back the text unchanged, so BD09 stays in upper case while readDatum
        // still maps it.
        EXPECT_EQ(readDatumText(file), text);
        EXPECT_EQ(readDatum(file), datum) << text;
    }
}

// settingsFile gives the absolute path of config.ini in the folder of the running test program.
TEST(Settings, FileIsBesideTheProgram)
{
    const auto file = settingsFile();
    EXPECT_EQ(file.filename(), "config.ini");
    EXPECT_TRUE(file.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(file.parent_path() / ("kld2kml_core_tests" + std::string(kExecutableSuffix))));
}

struct PlaceCase {
    const char* what;
    bool programFound;
    bool installed;
    bool configBeside;
    bool folderWritable;
    bool userFolder;
    const char* expected;  // below the test's folder: "program/…" beside the program, "user/…" the user's own;
                           // a name alone in the working folder
};

class SettingsPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(SettingsPlace, IsBesideAPortableCopyElseTheUsersOwn)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "program");
    if (c.configBeside) writeFile(folder / "program" / "config.ini", "[CONFIG]\r\n");
    // Built in order: the program folder, the installed test, the writable test and the user's
    // folder. Both tests can be true only for folder/program.
    const SettingsPlaces places{
        c.programFound ? std::optional(folder / "program") : std::nullopt,
        [&](const std::filesystem::path& in) { return in == folder / "program" && c.installed; },
        [&](const std::filesystem::path& in) { return in == folder / "program" && c.folderWritable; },
        [&]() -> std::optional<std::filesystem::path> {
            if (!c.userFolder) return std::nullopt;
            return folder / "user";
        }};
    const std::filesystem::path expected(c.expected);
    EXPECT_EQ(settingsFileIn(places), expected.has_parent_path() ? (folder / expected).lexically_normal() : expected);
}

// The rows fix the order. An installed copy uses the user's folder whenever there is one, even
// past a file beside it. A portable copy stays beside itself if a file is there or its folder is
// writable, and otherwise uses the user's folder. With no user's folder, both kinds stay beside
// the program. A program not found uses the user's folder, or else the working folder.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsPlace,
    testing::Values(PlaceCase{"a file beside a portable copy in a read-only folder stays the place", true, false, true,
                              false, true, "program/config.ini"},
                    PlaceCase{"a portable copy's writable folder is the place", true, false, false, true, true,
                              "program/config.ini"},
                    PlaceCase{"a portable copy that may not write its folder uses the user's own", true, false, false,
                              false, true, "user/kld2kml/config.ini"},
                    // For root every folder can be written; an installed copy still keeps out of it.
                    PlaceCase{"an installed copy uses the user's own even where it may write", true, true, false, true,
                              true, "user/kld2kml/config.ini"},
                    PlaceCase{"an installed copy passes over a file beside it", true, true, true, true, true,
                              "user/kld2kml/config.ini"},
                    PlaceCase{"an installed copy without a user's place keeps them beside", true, true, false, false,
                              false, "program/config.ini"},
                    PlaceCase{"a portable copy without a user's place keeps them beside", true, false, false, false,
                              false, "program/config.ini"},
                    PlaceCase{"a program that cannot be found uses the user's own", false, false, false, false, true,
                              "user/kld2kml/config.ini"},
                    PlaceCase{"with neither, the working folder", false, false, false, false, false, "config.ini"}),
    caseName);

}  // namespace
}  // namespace kld2kml
