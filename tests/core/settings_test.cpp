#include "settings.h"

#include <gtest/gtest.h>

#include "conversion_run.h"
#include "failure.h"
#include "test_support.h"

namespace kld2kml {
namespace {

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
        EXPECT_EQ(failure.what(), "Unable to write to " + (folder / "config.ini").string());
    }
    EXPECT_EQ(loaded, (Corrections{"-0.01", "-0.01"}));
}

TEST(Settings, FileIsBesideTheProgram)
{
    EXPECT_EQ(settingsFile(), std::filesystem::read_symlink("/proc/self/exe").parent_path() / "config.ini");
}

}  // namespace
}  // namespace kld2kml
