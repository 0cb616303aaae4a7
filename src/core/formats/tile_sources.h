#pragma once

// The map page's tile sources: the ones it offers, and the user's choice of them.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace kld2kml {

// A source of map tiles the page offers in its layer switcher.
struct TileSource {
    std::string_view name;         // as --tiles and config.ini name it
    std::string_view label;        // the switcher's English words
    std::string_view labelZh;      // and its Chinese ones
    std::string_view url;          // the tile template; {k} stands for the Tianditu key
    std::string_view labels;       // a template of place names drawn over it; empty when it has none
    std::string_view subdomains;   // the letters {s} takes in turn; empty when it has none
    std::string_view attribution;  // what the map shows under it: whose map and data, HTML
    int maxZoom;                   // the deepest zoom its servers answer and its terms allow
    bool gcj02;                    // its map is drawn in GCJ-02: the track is shifted onto it
    bool needsKey;                 // offered only with the user's Tianditu key
};

// The sources, the default first: OpenTopoMap serves any page, one opened
// from a file too (no Referer), under CC-BY-SA, where OpenStreetMap's own
// servers answer such a page with an error tile. Amap's two maps load in
// mainland China; Tianditu's needs a key of the user's own.
extern const std::array<TileSource, 5> kTileSources;
inline constexpr std::string_view kDefaultTileSource = "opentopomap";

// The source named `name`, letter case aside; nullptr for any other text.
const TileSource* tileSourceNamed(std::string_view name);
// The sources' names, comma-separated, for messages and help.
std::string tileSourceNames();
// Whether `text` is a tile template the page can use: http:// or https://,
// then no blank, quote or angle bracket, with {z}, {x} and {y} (or {-y}) and
// no placeholder besides those, {s} and {r}.
bool isTileTemplate(std::string_view text);

// The map page's tiles as the user chose them.
struct MapTiles {
    // A source's name, or the user's tile template; empty: the default source.
    std::string source;
    // The user's template draws a map in GCJ-02.
    bool templateInGcj02 = false;
    // The user's Tianditu key; empty: no Tianditu map.
    std::string tiandituKey;
    bool operator==(const MapTiles&) const = default;
};

// What is wrong with `tiles` (a source's name, a template, or empty) and
// `datum` (the template's: "wgs84" or "gcj02", any case; empty for wgs84)
// as a choice of tiles, keys aside; nullopt when nothing is.
std::optional<std::string> tilesProblem(std::string_view tiles, std::string_view datum);

// The tiles chosen by `tiles` (a source's name, a template, or empty for the
// default), `datum` (the template's: "wgs84" or "gcj02", any case; empty for
// wgs84) and `tiandituKey`; or what is wrong, in words that name neither
// option nor key, for the caller to put after its own. `source` names a
// source as it is written ("tianditu", lower case).
std::variant<MapTiles, std::string> mapTilesAsked(std::string_view tiles, std::string_view datum,
                                                  std::string_view tiandituKey);

}  // namespace kld2kml
