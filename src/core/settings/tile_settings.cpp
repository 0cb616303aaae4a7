/*
 * Reads the saved tile keys and turns them, with any command-line choice, into MapTiles through
 * mapTilesAsked. Saved values are checked first so that a failure names the key at fault.
 */
#include "settings/tile_settings.h"

#include "failure.h"
#include "settings/profile_file.h"
#include "text/path_text.h"

namespace kld2kml {

SavedTiles readSavedTiles(const std::filesystem::path& file)
{
    constexpr std::string_view kSection = "CONFIG";
    const ProfileFile settings(file);
    return {settings.readString(kSection, kTilesKey, ""), settings.readString(kSection, kTilesDatumKey, ""),
            settings.readString(kSection, kTiandituKeyKey, "")};
}

MapTiles savedMapTiles(const std::filesystem::path& file, const std::string* tiles, const std::string* datum)
{
    const SavedTiles saved = readSavedTiles(file);
    const auto fail = [&](const char* key, const std::string& reason) {
        throw Failure(pathText(file) + ": key " + key + ": " + reason);
    };
    // Each saved value on its own first, so that the one at fault is named.
    if (const auto keyAlone = mapTilesAsked("", "", saved.tiandituKey); keyAlone.index() == 1)
        fail(kTiandituKeyKey, std::get<std::string>(keyAlone));
    // The saved Tiles is checked alone only when the command line gives no tiles, since otherwise
    // it goes unused.
    if (!tiles) {
        if (const auto tilesAlone = mapTilesAsked(saved.tiles, "", saved.tiandituKey); tilesAlone.index() == 1)
            fail(kTilesKey, std::get<std::string>(tilesAlone));
    }
    const std::string& chosenTiles = tiles ? *tiles : saved.tiles;
    // Given tiles without a datum drop the saved TilesDatum, which belongs to the saved Tiles, and
    // use an empty datum.
    const std::string& chosenDatum = datum ? *datum : tiles ? std::string() : saved.datum;
    auto chosen = mapTilesAsked(chosenTiles, chosenDatum, saved.tiandituKey);
    if (const auto* wrong = std::get_if<std::string>(&chosen)) {
        // When the command line supplied a value, the failure is reported without the file and
        // key.
        if (tiles || datum) throw Failure(*wrong);
        fail(kTilesDatumKey, *wrong);
    }
    return std::get<MapTiles>(std::move(chosen));
}

}  // namespace kld2kml
