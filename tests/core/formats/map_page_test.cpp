/*
 * Checks the HTML map page that trackDocument writes. The page is a single file holding Leaflet's
 * script, style and notice, the page's own script, and the tracks as JSON in a script element with
 * id "kld2kml-data". The helpers read that JSON back and pull each track's numbers out as text, so
 * positions can be compared with the GPX document digit for digit. The tests cover escaping that
 * keeps names from closing the script element, each track's drawing style and facts, split tracks,
 * and the tile sources offered. They also cover the GCJ-02 positions added for tracks the
 * transform moves, and a bound on the page's size.
 */
#include "formats/map_page.h"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "document_fixtures.h"
#include "formats/document_format.h"
#include "coords/datum.h"
#include "coords/number_text.h"
#include "formats/map_page_parts.h"
#include "test_support.h"

namespace kld2kml {
namespace {

using test::occurrences;
using test::TwoTracks;

// The page's data: the text of its JSON script element.
std::string dataOf(const std::string& page)
{
    const std::string open = "<script type=\"application/json\" id=\"kld2kml-data\">";
    const auto start = page.find(open);
    EXPECT_NE(start, std::string::npos);
    const auto end = page.find("</script>", start);
    // The data runs from the end of the opening tag to the next "</script>", which the page's
    // escaping keeps out of the data itself.
    return page.substr(start + open.size(), end - start - open.size());
}

// The numbers of each "positions" list of the data, as their texts.
std::vector<std::vector<std::string>> positionTexts(const std::string& data, const char* list = "positions")
{
    std::vector<std::vector<std::string>> tracks;
    // The capture stops at the first "]", so each list is read as flat numbers with no brackets
    // inside.
    const std::regex positions(std::string("\"") + list + "\":\\[([^\\]]*)\\]");
    for (auto it = std::sregex_iterator(data.begin(), data.end(), positions); it != std::sregex_iterator(); ++it) {
        std::vector<std::string> numbers;
        const std::string inside = (*it)[1];
        // Splitting on commas, an empty list still gives one empty text, because the loop pushes
        // before it finds there is no comma.
        for (std::size_t start = 0; start <= inside.size();) {
            const auto comma = inside.find(',', start);
            numbers.push_back(inside.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        tracks.push_back(numbers);
    }
    return tracks;
}

// The GPX document's points, as latitude and longitude texts in turn.
std::vector<std::vector<std::string>> gpxTexts(const std::string& gpx)
{
    std::vector<std::vector<std::string>> tracks;
    // Matches each point's two attributes, and each "<trk>", which starts a new track's list.
    const std::regex point("<trkpt lat=\"([^\"]*)\" lon=\"([^\"]*)\"/>|<trk>");
    for (auto it = std::sregex_iterator(gpx.begin(), gpx.end(), point); it != std::sregex_iterator(); ++it) {
        if ((*it)[0] == "<trk>") {
            tracks.emplace_back();
            continue;
        }
        // Latitude, then longitude: the order the page's positions lists must use to compare
        // equal.
        tracks.back().push_back((*it)[1]);
        tracks.back().push_back((*it)[2]);
    }
    return tracks;
}

TEST(MapPage, HoldsTheGpxDocumentsPositionsOnceAndLeafletWhole)
{
    const TwoTracks fixture;
    // A longitude past 180 is wrapped as GPX wraps it.
    const std::vector<PointTable::Point> far{{190.5f, 10.25f}, {-179.75f, 10.5f}};
    auto tracks = fixture.tracks;
    tracks.push_back({4, "far", far, std::nullopt});
    const std::string page = trackDocument(DocumentFormat::html, "/out/day", tracks, {});
    const std::string gpx = trackDocument(DocumentFormat::gpx, "/out/day", tracks, {});
    // Text-for-text equality: the page writes each position with the same digits as GPX, latitude
    // first, the wrapped longitudes of the far track included.
    EXPECT_EQ(positionTexts(dataOf(page)), gpxTexts(gpx));
    // Three tracks and three positions lists, so no track's positions are written twice.
    EXPECT_EQ(occurrences(page, "\"positions\":"), 3u);

    // rfind starting at position 0 matches only at the start, so the page must begin with the
    // doctype.
    EXPECT_EQ(page.rfind("<!DOCTYPE html>\r\n", 0), 0u);
    EXPECT_NE(page.find(map_page_parts::kLeafletScript), std::string::npos);
    EXPECT_NE(page.find(map_page_parts::kLeafletStyle), std::string::npos);
    EXPECT_NE(page.find(map_page_parts::kLeafletNotice), std::string::npos);
    EXPECT_NE(page.find(map_page_parts::kPageScript), std::string::npos);
    EXPECT_NE(map_page_parts::kLeafletNotice.find("Vladimir Agafonkin"), std::string::npos);
    EXPECT_NE(map_page_parts::kLeafletNotice.find("Redistributions in binary form must reproduce"), std::string::npos);
    // The style sheet's images are in it: nothing is read from beside the page.
    EXPECT_EQ(map_page_parts::kLeafletStyle.find("url(images/"), std::string::npos);
    EXPECT_NE(map_page_parts::kLeafletStyle.find("url(\"data:image/png,%89%50%4e%47"), std::string::npos);
    // No outside script or style sheet is loaded.
    EXPECT_EQ(page.find("<script src"), std::string::npos);
    EXPECT_EQ(page.find("<link"), std::string::npos);
    // The title is the document name after its last "/".
    EXPECT_NE(page.find("<title>day</title>"), std::string::npos);
}

TEST(MapPage, NoNameClosesItsScriptElement)
{
    const std::vector<PointTable::Point> points{{116.39129f, 39.9f}};
    // A name that would close the data's script element and open a new one.
    const std::vector<DocumentTrack> tracks{{1, "</script><script>alert(1)</script> \"&", points, std::nullopt}};
    const std::string page = trackDocument(DocumentFormat::html, "</SCRIPT>day", tracks, {});
    // Leaflet's, the data's and the page's own: each closed once, by the page.
    EXPECT_EQ(occurrences(page, "</script>"), 3u);
    EXPECT_EQ(occurrences(page, "</SCRIPT>"), 0u);
    EXPECT_NE(dataOf(page).find("\"name\":\"\\u003c/script>\\u003cscript>alert(1)\\u003c/script> \\\"&\""),
              std::string::npos);
    // "</SCRIPT>day" after its last "/" is "SCRIPT>day", and its ">" is escaped as in XML text.
    EXPECT_NE(page.find("<title>SCRIPT&gt;day</title>"), std::string::npos);
    EXPECT_EQ(scriptJsonString("a<b\"c"), "\"a\\u003cb\\\"c\"");
}

TEST(MapPage, DrawsEachTrackInItsColourAndWidthWithTheFactsOfInfo)
{
    const TwoTracks fixture;
    auto tracks = fixture.tracks;
    tracks[1].color = "ff00ff00";  // a track's own colour (palette) over the style's
    // The style's colour "800000ff" applies to the first track; the second has its own "ff00ff00".
    const std::string styled = dataOf(trackDocument(DocumentFormat::html, "d", tracks, {"800000ff", "2.5"}));
    // The KML colour's alpha becomes the opacity, and its last three pairs, reversed, the HTML
    // colour. "800000ff" gives "#ff0000" with opacity 128 / 255 ≈ 0.5019608, and "ff00ff00" gives
    // "#00ff00" with opacity 1.
    EXPECT_NE(styled.find("\"color\":\"#ff0000\",\"opacity\":0.5019608,\"width\":2.5,"), std::string::npos);
    EXPECT_NE(styled.find("\"color\":\"#00ff00\",\"opacity\":1,\"width\":2.5,"), std::string::npos);
    // The document's own line: KML's translucent cyan, six pixels.
    const std::string plain = dataOf(trackDocument(DocumentFormat::html, "d", fixture.tracks, {}));
    // "64eeee17" gives "#17eeee" with opacity 100 / 255 ≈ 0.39215687; the width 6 is the default.
    EXPECT_NE(plain.find("\"color\":\"#17eeee\",\"opacity\":0.39215687,\"width\":6,"), std::string::npos);
    // The facts --info prints: points, length to the decimetre, bounds.
    EXPECT_NE(plain.find("\"points\":2,\"length\":\"1337.0\",\"bounds\":[\"39.9\",\"39.91\",\"116.39129\",\"116.4\"]"),
              std::string::npos);
}

TEST(MapPage, TellsWhereTheSplitTracksPartsBeginAndTheirLength)
{
    const test::SplitTracks fixture;
    const std::string data = dataOf(trackDocument(DocumentFormat::html, "d", fixture.tracks, {}));
    // Track 1's parts, its length without the gap; track 3 of one part has none.
    EXPECT_NE(data.find("\"points\":3,\"length\":\"1337.0\","), std::string::npos) << data;
    // "parts" lists the index where each later part begins: track 1's second part starts at its
    // third point, index 2.
    EXPECT_NE(data.find("\"parts\":[2],\r\n\"positions\":"), std::string::npos) << data;
    // There is no second "parts" key, so the one-part track has none.
    EXPECT_EQ(data.find("\"parts\"", data.find("\"parts\"") + 1), std::string::npos);
}

TEST(MapPage, OffersTheSourcesWithTheOneChosenShownFirst)
{
    const TwoTracks fixture;
    const auto dataWith = [&](const MapTiles& tiles) {
        // The calls differ only in the tile choice; the datum is given as WGS-84 so the tiles
        // argument can follow it.
        return dataOf(trackDocument(DocumentFormat::html, "d", fixture.tracks, {}, Datum::wgs84, tiles));
    };
    const std::string plain = dataWith({});
    // An empty MapTiles shows "opentopomap" first, while other sources such as "amap" are still
    // listed.
    EXPECT_NE(plain.find("\"tiles\":\"opentopomap\""), std::string::npos);
    EXPECT_EQ(plain.find("tianditu"), std::string::npos);  // no key, no Tianditu
    EXPECT_NE(plain.find("\"name\":\"amap\""), std::string::npos);
    EXPECT_NE(dataWith({"amap", false, ""}).find("\"tiles\":\"amap\""), std::string::npos);

    // Given a key, Tianditu is offered and chosen, and the key is carried into the data.
    const std::string keyed = dataWith({"tianditu", false, "0123abcd"});
    EXPECT_NE(keyed.find("\"tiles\":\"tianditu\""), std::string::npos);
    EXPECT_NE(keyed.find("\"key\":\"0123abcd\""), std::string::npos);

    // A URL with {z}, {x} and {y} becomes the source "own" and is chosen, its "<" escaped like
    // every other string in the data. The true middle field shows as its "gcj02": true member, and
    // this source ends the list.
    const std::string own = dataWith({"https://t.example/{z}/{x}/{y}.png?a=1&b=<2>", true, ""});
    EXPECT_NE(own.find("\"name\":\"own\""), std::string::npos);
    EXPECT_NE(own.find("\"url\":\"https://t.example/{z}/{x}/{y}.png?a=1&b=\\u003c2>\""), std::string::npos);
    EXPECT_NE(own.find("\"tiles\":\"own\""), std::string::npos);
    EXPECT_NE(own.find("\"gcj02\":true}]"), std::string::npos);
}

TEST(MapPage, HoldsTheTransformsPositionsBesideForATrackInChina)
{
    const std::vector<PointTable::Point> points{{121.4737f, 31.2304f}, {121.48f, 31.235f}};
    const std::vector<PointTable::Point> paris{{2.35f, 48.85f}, {2.36f, 48.86f}};
    const std::vector<DocumentTrack> tracks{{1, "shanghai", points, std::nullopt}, {2, "paris", paris, std::nullopt}};
    const std::string data = dataOf(trackDocument(DocumentFormat::html, "d", tracks, {}));
    std::vector<std::string> shifted;
    for (const auto& point : points) {
        // The expected shifted positions come from positionInDatum, written with numberText
        // latitude first, as the page's lists are.
        const auto position = positionInDatum(Datum::gcj02, point.longitude, point.latitude);
        // The transform must move each point here, or the check could not tell shifted positions
        // from plain ones.
        EXPECT_NE(position.latitude, point.latitude);
        shifted.push_back(numberText(position.latitude));
        shifted.push_back(numberText(position.longitude));
    }
    // Only the track the transform moves has them.
    EXPECT_EQ(positionTexts(data, "gcj02"), std::vector<std::vector<std::string>>{shifted});
    // Positions already in GCJ-02 are held as they are, and the page says so.
    const std::string given = dataOf(trackDocument(DocumentFormat::html, "d", tracks, {}, Datum::gcj02));
    // With the datum given as GCJ-02, no shifted lists are added.
    EXPECT_TRUE(positionTexts(given, "gcj02").empty());
    EXPECT_NE(given.find("\"datum\":\"gcj02\""), std::string::npos);
}

// Beyond Leaflet and a fixed part, a page is at most 1.2 times the GeoJSON
// document of the same tracks; 2.4 times when it holds the GCJ-02 positions too.
TEST(MapPage, IsLittleMoreThanTheGeojsonDocumentBesideLeaflet)
{
    // 24 KiB is allowed for the page's fixed text beyond Leaflet.
    constexpr std::size_t kFixedPart = 24 * 1024;
    // One, 120 and 65535 points near Paris are allowed 1.2 times the GeoJSON size. 65535 near
    // Shanghai are allowed 2.4 times, since the shifted positions are added there.
    for (const auto& [count, longitude, latitude, times] :
         {std::tuple{1u, 2.35, 48.85, 1.2}, std::tuple{120u, 2.35, 48.85, 1.2}, std::tuple{65535u, 2.35, 48.85, 1.2},
          std::tuple{65535u, 121.47, 31.23, 2.4}}) {
        std::vector<PointTable::Point> points;
        // A spiral outward from the start, with radius 1e-5 degrees times i and angle i / 300
        // radians, so that the points differ.
        for (std::size_t i = 0; i < count; ++i)
            points.push_back({static_cast<float>(longitude + 1e-5 * i * std::cos(i / 300.0)),
                              static_cast<float>(latitude + 1e-5 * i * std::sin(i / 300.0))});
        const std::vector<DocumentTrack> tracks{{1, "/out/long-1", points, std::nullopt}};
        const std::size_t page = trackDocument(DocumentFormat::html, "/out/long-1", tracks, {}).size();
        const std::size_t geojson = trackDocument(DocumentFormat::geojson, "/out/long-1", tracks, {}).size();
        using namespace map_page_parts;
        const std::size_t leaflet = kLeafletScript.size() + kLeafletStyle.size() + kLeafletNotice.size();
        // Leaflet's three parts are subtracted first, as they are large and fixed. What remains
        // may grow with the GeoJSON size only by the factor given.
        EXPECT_LE(page - leaflet, kFixedPart + geojson * times) << count << " points at " << longitude;
    }
}

}  // namespace
}  // namespace kld2kml
