/*
 * Checks how tile choices are read. isTileTemplate accepts an http or https address carrying {z},
 * {x} and {y} (or {-y}), with {s} and {r} allowed. mapTilesAsked turns the asked tiles, datum and
 * key texts into either a MapTiles or the message saying what is wrong. Named sources come from
 * kTileSources and are looked up with tileSourceNamed.
 */
#include "formats/tile_sources.h"

#include <gtest/gtest.h>

#include <string>

namespace kld2kml {
namespace {

TEST(TileSources, ATemplateHasItsPlaceholdersAndNothingThatLeavesItsString)
{
    for (const char* good : {"https://t.example/{z}/{x}/{y}.png", "http://127.0.0.1:8080/{z}/{x}/{-y}.png",
                             "HTTPS://{s}.t.example/{z}/{x}/{y}{r}.png?key=a&b=c"})
        EXPECT_TRUE(isTileTemplate(good)) << good;
    // Rejected are a missing or other scheme, a missing or unknown placeholder, an unclosed or
    // stray brace, and any quote, backslash or space that could end the string the address is put
    // in.
    for (const char* bad :
         {"", "https://", "t.example/{z}/{x}/{y}.png", "file:///tiles/{z}/{x}/{y}.png", "javascript:{z}{x}{y}",
          "https://t.example/{z}/{x}.png", "https://t.example/{z}/{x}/{y}/{q}.png", "https://t.example/{z}/{x}/{y",
          "https://t.example/{z}/{x}/{y}.png\"</script>", "https://t.example/{z}/{x}/{y} .png",
          "https://t.example/{z}/{x}/{y}'.png", "https://t.example/{z}/{x}/{y}\\.png",
          "https://t.example/{z}/{x}/{y}.png}"})
        EXPECT_FALSE(isTileTemplate(bad)) << bad;
}

// A null wrong means the tiles must be chosen and equal chosen; otherwise chosen is not looked at.
struct AskedCase {
    const char* name;
    const char* tiles;
    const char* datum;
    const char* key;
    MapTiles chosen;          // when it serves
    const char* wrong;        // else what is wrong
};

// Lets GoogleTest print a case by its name in failure messages rather than as raw bytes.
void PrintTo(const AskedCase& c, std::ostream* out)
{
    *out << c.name;
}

class Asked : public testing::TestWithParam<AskedCase> {};

TEST_P(Asked, ChoosesTheTilesOrSaysWhatIsWrong)
{
    const AskedCase& c = GetParam();
    const auto asked = mapTilesAsked(c.tiles, c.datum, c.key);
    if (c.wrong) {
        ASSERT_TRUE(std::holds_alternative<std::string>(asked));
        EXPECT_EQ(std::get<std::string>(asked), c.wrong);
    } else {
        // The streamed error is evaluated only when the assertion fails, so std::get never runs
        // against a variant holding MapTiles.
        ASSERT_TRUE(std::holds_alternative<MapTiles>(asked)) << std::get<std::string>(asked);
        EXPECT_EQ(std::get<MapTiles>(asked), c.chosen);
    }
}

// Source names match in any case and come back lowercase, and the middle flag is set only for the
// template asked in GCJ02. The key is checked to be letters and digits even when no source is
// asked, and a datum is allowed only with a template.
INSTANTIATE_TEST_SUITE_P(
    TileSources, Asked,
    testing::Values(
        AskedCase{"NothingIsTheDefault", "", "", "", {}, nullptr},
        AskedCase{"ASourceInAnyCase", "AMap", "", "", {"amap", false, ""}, nullptr},
        AskedCase{"ATemplateInGcj02", "https://t.example/{z}/{x}/{y}.png", "GCJ02", "",
                  {"https://t.example/{z}/{x}/{y}.png", true, ""}, nullptr},
        AskedCase{"ATemplateInWgs84", "https://t.example/{z}/{x}/{y}.png", "wgs84", "",
                  {"https://t.example/{z}/{x}/{y}.png", false, ""}, nullptr},
        AskedCase{"TiandituWithAKey", "tianditu", "", "0123abcdEF", {"tianditu", false, "0123abcdEF"}, nullptr},
        AskedCase{"TiandituWithoutAKey", "tianditu", "", "", {},
                  "tianditu needs the user's own Tianditu key (TiandituKey in config.ini)"},
        AskedCase{"AKeyThatIsNoKey", "", "", "ab\"c", {}, "the Tianditu key 'ab\"c' is not letters and digits"},
        AskedCase{"ADatumOfASource", "amap", "gcj02", "", {}, "a datum is only for a tile template; amap has its own"},
        AskedCase{"ADatumAlone", "", "gcj02", "", {}, "a datum is only for a tile template"},
        AskedCase{"Bd09IsNoDatumOfTiles", "https://t.example/{z}/{x}/{y}.png", "bd09", "", {},
                  "'bd09' is not a datum of tiles: wgs84 or gcj02"},
        AskedCase{"NeitherSourceNorTemplate", "google", "", "", {},
                  "'google' is neither a tile source (opentopomap, amap, amap-satellite, tianditu, "
                  "tianditu-satellite) nor a tile template such as https://host/{z}/{x}/{y}.png"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TileSources, TheDefaultServesAPageWithoutAKeyOrAShift)
{
    // The default must be the first entry of kTileSources, needing no key and no shift of datum.
    const TileSource* source = tileSourceNamed(kDefaultTileSource);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source, &kTileSources.front());
    EXPECT_FALSE(source->needsKey);
    EXPECT_FALSE(source->gcj02);
    EXPECT_NE(source->attribution.find("OpenStreetMap"), std::string_view::npos);
    // A source of China's maps in GCJ-02 is among them.
    EXPECT_TRUE(tileSourceNamed("amap")->gcj02);
}

}  // namespace
}  // namespace kld2kml
