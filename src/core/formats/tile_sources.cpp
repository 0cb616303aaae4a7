/*
 * Holds the fixed table of tile sources the map page offers, and turns the command line's tiles,
 * datum and Tianditu key into a MapTiles choice or an error message. Tiles text naming a table
 * entry, in any letter case, chooses that entry. Any other non-empty text must pass isTileTemplate
 * as an http or https URL template.
 */
#include "formats/tile_sources.h"

#include <algorithm>

#include "coords/datum.h"
#include "text/ascii_text.h"

namespace kld2kml {

// Only the Tianditu entries fill the field after the URL. They also hold a {k} placeholder, which
// isTileTemplate refuses in a user's own template.
const std::array<TileSource, 5> kTileSources{{
    {"opentopomap", "OpenTopoMap", "OpenTopoMap 地形图", "https://{s}.tile.opentopomap.org/{z}/{x}/{y}.png", "",
     "abc",
     "Map data: &copy; <a href=\"https://www.openstreetmap.org/copyright\">OpenStreetMap</a> contributors, SRTM "
     "| Map style: &copy; <a href=\"https://opentopomap.org\">OpenTopoMap</a> "
     "(<a href=\"https://creativecommons.org/licenses/by-sa/3.0/\">CC-BY-SA</a>)",
     17, false, false},
    {"amap", "Amap (China)", "高德地图", "https://webrd0{s}.is.autonavi.com/appmaptile?lang=zh_cn&size=1&scale=1&style=8&x={x}&y={y}&z={z}",
     "", "1234", "&copy; <a href=\"https://www.amap.com\">高德地图 AutoNavi</a>", 18, true, false},
    {"amap-satellite", "Amap satellite (China)", "高德卫星图", "https://webst0{s}.is.autonavi.com/appmaptile?style=6&x={x}&y={y}&z={z}",
     "", "1234", "&copy; <a href=\"https://www.amap.com\">高德地图 AutoNavi</a>", 18, true, false},
    {"tianditu", "Tianditu (China)", "天地图",
     "https://t{s}.tianditu.gov.cn/vec_w/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=vec&STYLE=default"
     "&TILEMATRIXSET=w&FORMAT=tiles&TILEMATRIX={z}&TILEROW={y}&TILECOL={x}&tk={k}",
     "https://t{s}.tianditu.gov.cn/cva_w/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=cva&STYLE=default"
     "&TILEMATRIXSET=w&FORMAT=tiles&TILEMATRIX={z}&TILEROW={y}&TILECOL={x}&tk={k}",
     "01234567", "&copy; <a href=\"https://www.tianditu.gov.cn\">天地图</a>", 18, false, true},
    {"tianditu-satellite", "Tianditu satellite (China)", "天地图卫星图",
     "https://t{s}.tianditu.gov.cn/img_w/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=img&STYLE=default"
     "&TILEMATRIXSET=w&FORMAT=tiles&TILEMATRIX={z}&TILEROW={y}&TILECOL={x}&tk={k}",
     "https://t{s}.tianditu.gov.cn/cia_w/wmts?SERVICE=WMTS&REQUEST=GetTile&VERSION=1.0.0&LAYER=cia&STYLE=default"
     "&TILEMATRIXSET=w&FORMAT=tiles&TILEMATRIX={z}&TILEROW={y}&TILECOL={x}&tk={k}",
     "01234567", "&copy; <a href=\"https://www.tianditu.gov.cn\">天地图</a>", 18, false, true},
}};

const TileSource* tileSourceNamed(std::string_view name)
{
    const auto found = std::find_if(kTileSources.begin(), kTileSources.end(),
                                    [name](const TileSource& source) { return sameIgnoringAsciiCase(source.name, name); });
    return found == kTileSources.end() ? nullptr : &*found;
}

// The table's names joined by ", " in table order, for the message that refuses unknown tiles
// text.
std::string tileSourceNames()
{
    std::string names;
    for (const auto& source : kTileSources) {
        if (!names.empty()) names += ", ";
        names += source.name;
    }
    return names;
}

bool isTileTemplate(std::string_view text)
{
    const auto begins = [text](std::string_view start) {
        return text.size() > start.size() && sameIgnoringAsciiCase(text.substr(0, start.size()), start);
    };
    if (!begins("http://") && !begins("https://")) return false;
    bool z = false, x = false, y = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up pass, so UTF-8 hosts and paths stay. A '}' met here has no '{' before
        // it, since each placeholder's own '}' is stepped over below.
        if (c <= ' ' || c == 0x7f || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '}')
            return false;
        if (c != '{') continue;
        // An unclosed '{' fails. The text up to the first '}' is taken whole, so "{{z}" yields
        // "{z" and fails.
        const auto close = text.find('}', i);
        if (close == std::string_view::npos) return false;
        const auto placeholder = text.substr(i + 1, close - i - 1);
        if (placeholder == "z") z = true;
        else if (placeholder == "x") x = true;
        else if (placeholder == "y" || placeholder == "-y") y = true;
        else if (placeholder != "s" && placeholder != "r") return false;
        i = close;
    }
    // Placeholders may repeat, and s or r may be absent; z, x and y (or -y) must each appear at
    // least once.
    return z && x && y;
}

namespace {

// A Tianditu key is letters and digits (32 hex digits as Tianditu gives them).
bool isKey(std::string_view key)
{
    // An empty key fails, as does one over 64 characters. Only ASCII letters and digits pass, in
    // either case.
    return !key.empty() && key.size() <= 64 && std::all_of(key.begin(), key.end(), [](char c) {
        return (c >= '0' && c <= '9') || (lowerAscii(c) >= 'a' && lowerAscii(c) <= 'z');
    });
}

}  // namespace

// Returns a message for the first problem met, or nullopt. An empty datum counts as WGS-84, and
// GCJ-02 is accepted only beside a tile template. For example, tiles "amap" with datum "gcj02"
// gives "a datum is only for a tile template; amap has its own".
std::optional<std::string> tilesProblem(std::string_view tiles, std::string_view datum)
{
    // Tiles are XYZ maps: BD-09's are not.
    const auto named = datum.empty() ? std::optional<Datum>(Datum::wgs84) : datumNamed(datum);
    // An unknown datum name and BD-09 share this message, which quotes the datum text as given.
    if (!named || *named == Datum::bd09) return "'" + std::string(datum) + "' is not a datum of tiles: wgs84 or gcj02";
    const bool gcj02 = *named == Datum::gcj02;
    if (const TileSource* source = tileSourceNamed(tiles)) {
        if (gcj02) return "a datum is only for a tile template; " + std::string(source->name) + " has its own";
        return std::nullopt;
    }
    // Empty tiles text leaves the default source, which the map page shows when MapTiles::source
    // is empty.
    if (tiles.empty()) {
        if (gcj02) return std::string("a datum is only for a tile template");
        return std::nullopt;
    }
    if (!isTileTemplate(tiles))
        return "'" + std::string(tiles) + "' is neither a tile source (" + tileSourceNames() +
               ") nor a tile template such as https://host/{z}/{x}/{y}.png";
    return std::nullopt;
}

// A named source is stored by its table name, so "AMAP" becomes "amap". A template is stored as
// given, with templateInGcj02 set only when the datum names GCJ-02.
std::variant<MapTiles, std::string> mapTilesAsked(std::string_view tiles, std::string_view datum,
                                                  std::string_view tiandituKey)
{
    if (!tiandituKey.empty() && !isKey(tiandituKey))
        return std::string("the Tianditu key '") + std::string(tiandituKey) + "' is not letters and digits";
    // The tiles check comes after the key's form and before a source's need for a key, so a bad
    // tiles text is reported even when a key is missing.
    if (auto problem = tilesProblem(tiles, datum)) return *std::move(problem);
    MapTiles chosen;
    chosen.tiandituKey = tiandituKey;
    if (const TileSource* source = tileSourceNamed(tiles)) {
        if (source->needsKey && chosen.tiandituKey.empty())
            return std::string(source->name) + " needs the user's own Tianditu key (TiandituKey in config.ini)";
        chosen.source = source->name;
        return chosen;
    }
    chosen.source = tiles;
    chosen.templateInGcj02 = datumNamed(datum) == Datum::gcj02;
    return chosen;
}

}  // namespace kld2kml
