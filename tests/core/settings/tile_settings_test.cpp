/*
 * Tests savedMapTiles, which reads the tile source, the template's datum flag and the Tianditu key
 * from the settings file without writing it. With no file it gives the default MapTiles. A source
 * passed by the caller replaces the saved one and drops the saved datum flag, but the key stays. A
 * saved value that cannot serve throws a Failure whose text starts with the file, the key and the
 * reason.
 */
#include "settings/tile_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "failure.h"
#include "test_support.h"
#include "text/path_text.h"

namespace kld2kml {
namespace {

using test::contentsOf;
using test::TemporaryFolder;
using test::writeFile;

TEST(TileSettings, TheSavedChoiceOrTheOneGivenOverIt)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    EXPECT_EQ(savedMapTiles(file), MapTiles{});  // no file: the default, and nothing written
    EXPECT_FALSE(std::filesystem::exists(file));

    // The key is written as tiles in lower case and is still read, and TilesDatum=gcj02 becomes
    // true in the second field.
    const std::string saved = "[CONFIG]\r\nN,S=0\r\ntiles=https://t.example/{z}/{x}/{y}.png\r\nTilesDatum=gcj02\r\n"
                              "TiandituKey=abc123\r\n";
    writeFile(file, saved);
    EXPECT_EQ(savedMapTiles(file), (MapTiles{"https://t.example/{z}/{x}/{y}.png", true, "abc123"}));
    // A source given goes without the saved template's datum; the key stays.
    const std::string tianditu = "tianditu";
    EXPECT_EQ(savedMapTiles(file, &tianditu), (MapTiles{"tianditu", false, "abc123"}));
    EXPECT_EQ(contentsOf(file), saved);
}

TEST(TileSettings, ASavedValueThatCannotServeNamesTheFileAndTheKey)
{
    TemporaryFolder folder;
    const auto file = folder / "config.ini";
    const std::string name = pathText(file);
    const std::pair<const char*, std::string> cases[] = {
        {"[CONFIG]\r\nTiles=google\r\n", name + ": key Tiles: 'google' is neither a tile source"},
        {"[CONFIG]\r\nTiles=tianditu\r\n", name + ": key Tiles: tianditu needs the user's own Tianditu key"},
        {"[CONFIG]\r\nTiandituKey=a b\r\n", name + ": key TiandituKey: the Tianditu key 'a b' is not"},
        {"[CONFIG]\r\nTiles=amap\r\nTilesDatum=gcj02\r\n", name + ": key TilesDatum: a datum is only for a tile"},
    };
    for (const auto& [saved, message] : cases) {
        writeFile(file, saved);
        try {
            savedMapTiles(file);
            ADD_FAILURE() << saved;
        } catch (const Failure& failure) {
            // rfind from position 0 returns 0 only when the text starts with the expected message,
            // so only the start of each message is fixed.
            EXPECT_EQ(std::string(failure.what()).rfind(message, 0), 0u) << failure.what();
        }
    }
}

}  // namespace
}  // namespace kld2kml
