/*
 * Tests loadSettings, readSettings and saveSettings on the corrections file, and how
 * settingsFileIn picks the file's place. loadSettings fills in the corrections, -0.01 each by
 * default, and writes any missing key at once, creating the file and its folders. When that write
 * fails it throws only after the corrections are loaded. The place comes from the program folder,
 * a writable test and an environment lookup, and the rows differ between Windows and other
 * systems.
 */
#include "settings.h"

#include <gtest/gtest.h>

#include <cctype>

#include "conversion_run.h"
#include "failure.h"
#include "test_support.h"

namespace kld2kml {
namespace {

#ifdef _WIN32
// Suffix of executable names, used to find the test binary beside the settings file.
constexpr const char* kExecutableSuffix = ".exe";
#else
constexpr const char* kExecutableSuffix = "";
#endif

using test::contentsOf;
using test::TemporaryFolder;
using test::writeFile;

TEST(Settings, FirstStartGivesTheDefaultsAndCreatesTheFile)
{
    TemporaryFolder folder;
    Corrections loaded;
    loadSettings(folder / "config.ini", loaded);
    EXPECT_EQ(loaded, (Corrections{"-0.01", "-0.01"}));
    EXPECT_EQ(contentsOf(folder / "config.ini"), "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\n");
}

TEST(Settings, AMissingKeyGetsItsDefaultAndIsAddedAtOnce)
{
    TemporaryFolder folder;
    writeFile(folder / "config.ini", "[CONFIG]\r\nW,E=0.5\r\n");
    Corrections loaded;
    loadSettings(folder / "config.ini", loaded);
    EXPECT_EQ(loaded, (Corrections{"-0.01", "0.5"}));
    // The missing N,S is appended after the existing W,E, so the file's own order is kept.
    EXPECT_EQ(contentsOf(folder / "config.ini"), "[CONFIG]\r\nW,E=0.5\r\nN,S=-0.01\r\n");
}

TEST(Settings, TextsThatAreNoNumbersAreKeptAsTheyAre)
{
    TemporaryFolder folder;
    saveSettings(folder / "config.ini", {"abc", "0,5"});
    EXPECT_EQ(readSettings(folder / "config.ini"), (Corrections{"abc", "0,5"}));
    // only a conversion finds fault with them
    CoordinateConverter converter;
    EXPECT_THROW(converter.ConvertCoordinate(0, "E", readSettings(folder / "config.ini"), '.'), Failure);
}

TEST(Settings, ARefusedSaveFailsAfterTheTextsAreLoaded)
{
    TemporaryFolder folder;
    // A directory at the file's path makes the save fail.
    std::filesystem::create_directory(folder / "config.ini");
    Corrections loaded;
    try {
        loadSettings(folder / "config.ini", loaded);
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.message(), "Unable to write to " + pathText(folder / "config.ini"));
    }
    // The defaults reached loaded before the save threw.
    EXPECT_EQ(loaded, (Corrections{"-0.01", "-0.01"}));
}

TEST(Settings, FileIsBesideTheProgram)
{
    const auto file = settingsFile();
    EXPECT_EQ(file.filename(), "config.ini");
    EXPECT_TRUE(file.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(file.parent_path() / ("kld2kml_core_tests" + std::string(kExecutableSuffix))));
}

// environment lists the only variables the lookup sees. Values starting with / are moved below the
// test folder, so /home becomes folder/home.
struct PlaceCase {
    const char* what;
    bool configBeside;
    bool folderWritable;
    std::vector<std::pair<std::string, std::string>> environment;
    const char* expected;  // below the test's folder; "program/config.ini" is beside the program
};

class SettingsPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(SettingsPlace, IsBesideTheProgramOrTheUsersOwn)
{
    const auto& c = GetParam();
    TemporaryFolder folder;
    std::filesystem::create_directory(folder / "program");
    if (c.configBeside) writeFile(folder / "program" / "config.ini", "[CONFIG]\r\n");
    std::vector<std::pair<std::string, std::string>> environment;
    for (const auto& [name, value] : c.environment)
        environment.emplace_back(name, value.starts_with("/") ? pathText(folder.path()) + value : value);
    // Built from the program folder, a writable test true only for folder/program, and a lookup
    // into the rewritten variables that gives nothing for names not listed.
    const SettingsPlaces places{
        folder / "program",
        [&](const std::filesystem::path& in) { return in == folder / "program" && c.folderWritable; },
        [&](std::string_view name) -> std::optional<std::string> {
            for (const auto& [variable, value] : environment)
                if (variable == name) return value;
            return std::nullopt;
        }};
    EXPECT_EQ(settingsFileIn(places), (folder / c.expected).lexically_normal());
}

// A file beside the program, or a writable program folder, wins on every system. Otherwise an
// absolute APPDATA on Windows, or elsewhere an absolute XDG_CONFIG_HOME else HOME/.config, gets
// kld2kml/config.ini below it. An empty or relative value counts for nothing, and with no home the
// file stays beside the program.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsPlace,
    testing::Values(
        PlaceCase{"a file beside a read-only program stays the place", true, false, {{"HOME", "/home"}, {"APPDATA", "/appdata"}},
                  "program/config.ini"},
        PlaceCase{"a writable program folder is the place", false, true, {{"HOME", "/home"}, {"APPDATA", "/appdata"}},
                  "program/config.ini"},
#ifdef _WIN32
        PlaceCase{"an installed copy keeps them in the roaming application data", false, false,
                  {{"APPDATA", "/appdata"}, {"HOME", "/home"}}, "appdata/kld2kml/config.ini"},
        PlaceCase{"without application data, beside the program", false, false, {{"APPDATA", ""}}, "program/config.ini"}
#else
        PlaceCase{"an installed copy keeps them in the XDG configuration home", false, false,
                  {{"XDG_CONFIG_HOME", "/xdg"}, {"HOME", "/home"}}, "xdg/kld2kml/config.ini"},
        PlaceCase{"else in ~/.config", false, false, {{"XDG_CONFIG_HOME", ""}, {"HOME", "/home"}},
                  "home/.config/kld2kml/config.ini"},
        PlaceCase{"a relative XDG configuration home counts for nothing", false, false,
                  {{"XDG_CONFIG_HOME", "relative"}, {"HOME", "/home"}}, "home/.config/kld2kml/config.ini"},
        PlaceCase{"without a home, beside the program", false, false, {}, "program/config.ini"}
#endif
        ),
    [](const auto& info) {
        // Every character that is not a letter or digit becomes an underscore. The cast to
        // unsigned char keeps isalnum defined for bytes above 127.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// loadSettings on a path whose folders do not exist yet creates them and writes the defaults.
TEST(Settings, TheFirstSaveMakesTheUsersFolder)
{
    TemporaryFolder folder;
    const auto file = folder / "home" / ".config" / "kld2kml" / "config.ini";
    Corrections loaded;
    loadSettings(file, loaded);
    EXPECT_EQ(contentsOf(file), "[CONFIG]\r\nN,S=-0.01\r\nW,E=-0.01\r\n");
}

}  // namespace
}  // namespace kld2kml
