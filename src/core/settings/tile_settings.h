#pragma once

// The map page's saved tile choice in config.ini: the keys Tiles, TilesDatum and TiandituKey.

#include <filesystem>
#include <string>

#include "formats/tile_sources.h"

namespace kld2kml {

// The tile choice as config.ini holds it, in section "CONFIG": "Tiles" (a
// source's name or a tile template), "TilesDatum" (the template's datum) and
// "TiandituKey" (the user's own key). Each is empty when missing; nothing
// writes them but the user.
struct SavedTiles {
    std::string tiles;
    std::string datum;
    std::string tiandituKey;
};
inline constexpr const char* kTilesKey = "Tiles";
inline constexpr const char* kTilesDatumKey = "TilesDatum";
inline constexpr const char* kTiandituKeyKey = "TiandituKey";

// Reads the three keys; a missing file or key gives an empty text. Never writes.
SavedTiles readSavedTiles(const std::filesystem::path& file);

// The tiles config.ini chooses, `tiles` and `datum` in place of its Tiles
// and TilesDatum when given (the command line's choice over the saved one: a
// saved TilesDatum goes with the saved Tiles only). A saved value that cannot
// serve fails with the file and the key named and what is wrong.
MapTiles savedMapTiles(const std::filesystem::path& file, const std::string* tiles = nullptr,
                       const std::string* datum = nullptr);

}  // namespace kld2kml
