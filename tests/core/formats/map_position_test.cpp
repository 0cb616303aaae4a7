/*
 * Checks mapPosition, which returns a track's point with its longitude wrapped into -180 up to but
 * not including 180, and fails on a latitude beyond ±90. It also checks how the writers use it.
 * GPX and GeoJSON write the wrapped position and refuse the same latitudes through trackDocument.
 * CSV and KML write the converted values unwrapped and refuse nothing.
 */
#include "formats/map_position.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <span>
#include <utility>
#include <vector>

#include "failure.h"
#include "failure_of.h"
#include "formats/document_format.h"

namespace kld2kml {
namespace {

using Point = PointTable::Point;

TEST(MapPosition, WrapsTheLongitudeIntoTheMapsRange)
{
    // Each pair is an input and its wrapped value, with whole turns of 360 taken off: 190.5 − 360
    // gives −169.5, 2000.25 − 6 × 360 gives −159.75, and 180 itself becomes −180 because the range
    // is open at the top.
    const std::pair<float, float> cases[] = {
        {116.39129f, 116.39129f}, {-180.0f, -180.0f}, {179.99998f, 179.99998f}, {180.0f, -180.0f},
        {190.5f, -169.5f},        {-190.5f, 169.5f},  {540.0f, -180.0f},        {-540.0f, -180.0f},
        {359.0f, -1.0f},          {-0.0f, -0.0f},     {2000.25f, -159.75f},
    };
    for (const auto& [longitude, wrapped] : cases) {
        const std::vector<Point> points{{longitude, 45.0f}};
        const DocumentTrack track{1, "t", points, std::nullopt};
        const Point position = mapPosition(track, 0);
        EXPECT_EQ(position.longitude, wrapped) << longitude;
        EXPECT_GE(position.longitude, -180.0f);
        EXPECT_LT(position.longitude, 180.0f);
        EXPECT_EQ(position.latitude, 45.0f);
    }
}

TEST(MapPosition, KeepsALongitudeJustBelowAWholeTurnInRange)
{
    // 540 less a little is 180 less a little, which may round to 180 itself.
    for (float longitude = 539.9f; longitude < 540.0f; longitude = std::nextafter(longitude, 1e9f)) {
        const std::vector<Point> points{{longitude, 0.0f}};
        const float wrapped = mapPosition({1, "t", points, std::nullopt}, 0).longitude;
        // std::nextafter moves to the next float each time, so every float from 539.9 to just
        // below 540 is tried, and ASSERT stops at the first that lands outside.
        ASSERT_TRUE(wrapped >= -180.0f && wrapped < 180.0f) << longitude << " → " << wrapped;
    }
}

TEST(MapPosition, RefusesALatitudeOffTheMapSayingWhere)
{
    const std::vector<Point> points{{10.0f, 90.0f}, {10.0f, -90.0f}, {10.0f, 95.3f}};
    const DocumentTrack track{3, "t", points, std::nullopt};
    EXPECT_EQ(mapPosition(track, 0).latitude, 90.0f);
    EXPECT_EQ(mapPosition(track, 1).latitude, -90.0f);
    // mapPosition is given index 2, yet the message says point 3 of track 3: points count from 1
    // there, and the track is named by DocumentTrack's first field.
    EXPECT_STREQ(test::failureOf([&] { mapPosition(track, 2); }).what(),
                 "Track 3 point 3 lies at latitude 95.3, outside -90 to 90");
    const std::vector<Point> south{{0.0f, 0.0f}, {0.0f, -90.00001f}};
    for (const auto format : {DocumentFormat::gpx, DocumentFormat::geojson}) {
        // The first track holds only the two points at exactly ±90, which pass, so the refusal
        // comes from track 7, whose −90.00001 lies just past the bound.
        const std::vector<DocumentTrack> tracks{{1, "a", std::span(points).subspan(0, 2), std::nullopt},
                                                {7, "b", south, std::nullopt}};
        EXPECT_STREQ(test::failureOf([&] { trackDocument(format, "x", tracks, {}); }).what(),
                     "Track 7 point 2 lies at latitude -90.00001, outside -90 to 90")
            << formatName(format);
    }
}

TEST(MapPosition, GpxAndGeojsonWriteTheWrappedLongitudeAndCsvTheConverted)
{
    const std::vector<Point> points{{190.5f, 10.0f}};
    const std::vector<DocumentTrack> tracks{{1, "t", points, std::nullopt}};
    EXPECT_THAT(trackDocument(DocumentFormat::gpx, "x", tracks, {}),
                testing::HasSubstr("<trkpt lat=\"10\" lon=\"-169.5\"/>"));
    EXPECT_THAT(trackDocument(DocumentFormat::gpx, "x", tracks, {}),
                testing::HasSubstr("<bounds minlat=\"10\" minlon=\"-169.5\" maxlat=\"10\" maxlon=\"-169.5\"/>"));
    EXPECT_THAT(trackDocument(DocumentFormat::geojson, "x", tracks, {}), testing::HasSubstr("[-169.5, 10]"));
    // The CSV row keeps 190.5 unwrapped, while GPX writes −169.5 in the point and the bounds
    // alike, and GeoJSON puts longitude before latitude.
    EXPECT_THAT(trackDocument(DocumentFormat::csv, "x", tracks, {}), testing::HasSubstr("1,1,10,190.5\r\n"));
    // A table, like the KML document, holds even a latitude no map has.
    const std::vector<Point> north{{190.5f, 95.3f}};
    const std::vector<DocumentTrack> off{{2, "t", north, std::nullopt}};
    EXPECT_THAT(trackDocument(DocumentFormat::csv, "x", off, {}), testing::HasSubstr("2,1,95.3,190.5\r\n"));
    // KML also puts longitude first and prints 95.3f widened to double, hence 95.3000030517578.
    EXPECT_THAT(trackDocument(DocumentFormat::kml, "x", off, {}), testing::HasSubstr("190.5,95.3000030517578,0 \r\n"));
}

}  // namespace
}  // namespace kld2kml
