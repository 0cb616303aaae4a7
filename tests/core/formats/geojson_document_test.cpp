/*
 * Checks the GeoJSON text: a FeatureCollection named with the document name as a JSON string, then
 * one Feature per track, in CRLF-separated lines. Each feature's properties give the track's name,
 * number, point count and length in metres to one decimal. Its geometry lists positions longitude
 * first. A track of one point becomes a Point of length 0.0, a track of several a LineString, and
 * a split track a MultiLineString.
 */
#include "formats/geojson_document.h"

#include <gtest/gtest.h>

#include "document_fixtures.h"
#include "formats/document_format.h"

namespace kld2kml {
namespace {

using test::TwoTracks;

TEST(GeojsonDocument, HoldsEachTrackAsAFeature)
{
    const TwoTracks fixture;
    // 1337 m: pyproj's Geod(ellps="WGS84").inv of the two points gives 1336.978.
    EXPECT_EQ(trackDocument(DocumentFormat::geojson, "/out/day \"1\" & 北京", fixture.tracks, {}),
              "{\"type\": \"FeatureCollection\", \"name\": \"/out/day \\\"1\\\" & 北京\", \"features\": [\r\n"
              "{\"type\": \"Feature\", \"properties\": {\"name\": \"Day \\\"1\\\" & <walk>\", \"track\": 1, "
              "\"points\": 2, \"length_m\": 1337.0}, \"geometry\": {\"type\": \"LineString\", \"coordinates\": [\r\n"
              "[116.39129, 39.9],\r\n"
              "[116.4, 39.91]\r\n"
              "]}},\r\n"
              "{\"type\": \"Feature\", \"properties\": {\"name\": \"北京\\u0001\", \"track\": 3, \"points\": 1, "
              "\"length_m\": 0.0}, \"geometry\": {\"type\": \"Point\", \"coordinates\": [-73.985, -40.758]}}\r\n"
              "]}\r\n");
}

TEST(GeojsonDocument, HoldsASplitTrackAsAMultiLineStringWithALonePointTwice)
{
    // A GeoJSON LineString needs at least two positions, so the second part's lone point at 117.5,
    // 40.5 is written twice.
    const test::SplitTracks fixture;
    // The length is the first part's: the gap is no part of the track.
    EXPECT_EQ(trackDocument(DocumentFormat::geojson, "x", fixture.tracks, {}),
              "{\"type\": \"FeatureCollection\", \"name\": \"x\", \"features\": [\r\n"
              "{\"type\": \"Feature\", \"properties\": {\"name\": \"walk\", \"track\": 1, "
              "\"points\": 3, \"length_m\": 1337.0}, \"geometry\": {\"type\": \"MultiLineString\", "
              "\"coordinates\": [\r\n"
              "[\r\n[116.39129, 39.9],\r\n[116.4, 39.91]\r\n],\r\n"
              "[\r\n[117.5, 40.5],\r\n[117.5, 40.5]\r\n]\r\n"
              "]}},\r\n"
              "{\"type\": \"Feature\", \"properties\": {\"name\": \"ride\", \"track\": 3, \"points\": 1, "
              "\"length_m\": 0.0}, \"geometry\": {\"type\": \"Point\", \"coordinates\": [-73.985, -40.758]}}\r\n"
              "]}\r\n");
}

}  // namespace
}  // namespace kld2kml
