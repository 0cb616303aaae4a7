#include "settings.h"

#include <gtest/gtest.h>

#include "conversion_run.h"
#include "failure.h"
#include "test_support.h"

namespace kld2kml {
namespace {

#ifdef _WIN32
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
    std::filesystem::create_directory(folder / "config.ini");
    Corrections loaded;
    try {
        loadSettings(folder / "config.ini", loaded);
        FAIL();
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.what(), "Unable to write to " + pathText(folder / "config.ini"));
    }
    EXPECT_EQ(loaded, (Corrections{"-0.01", "-0.01"}));
}

TEST(Settings, FileIsBesideTheProgram)
{
    const auto file = settingsFile();
    EXPECT_EQ(file.filename(), "config.ini");
    EXPECT_TRUE(file.is_absolute());
    EXPECT_TRUE(std::filesystem::exists(file.parent_path() / ("kld2kml_core_tests" + std::string(kExecutableSuffix))));
}

}  // namespace
}  // namespace kld2kml
