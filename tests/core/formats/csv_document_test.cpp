/*
 * Checks the CSV text that trackDocument writes: a header row, then one CRLF-ended row per point
 * with its track number, its point number within that track, and its latitude and longitude. When
 * a track is split into parts, a segment column joins the header and segments are numbered within
 * each track. Point numbers then keep counting across a track's segments instead of restarting.
 */
#include "formats/csv_document.h"

#include <gtest/gtest.h>

#include "document_fixtures.h"
#include "formats/document_format.h"

namespace kld2kml {
namespace {

using test::TwoTracks;

TEST(CsvDocument, HoldsARowForEachPoint)
{
    const TwoTracks fixture;
    // The document name has no place in CSV and appears nowhere in the text; point numbers start
    // again at 1 for track 3.
    EXPECT_EQ(trackDocument(DocumentFormat::csv, "/out/day 1", fixture.tracks, {}),
              "track,point,latitude,longitude\r\n"
              "1,1,39.9,116.39129\r\n"
              "1,2,39.91,116.4\r\n"
              "3,1,-40.758,-73.985\r\n");
}

TEST(CsvDocument, NumbersTheSegmentsOfSplitTracks)
{
    const test::SplitTracks fixture;
    EXPECT_EQ(trackDocument(DocumentFormat::csv, "x", fixture.tracks, {}),
              "track,segment,point,latitude,longitude\r\n"
              "1,1,1,39.9,116.39129\r\n"
              "1,1,2,39.91,116.4\r\n"
              "1,2,3,40.5,117.5\r\n"
              "3,1,1,-40.758,-73.985\r\n");
}

}  // namespace
}  // namespace kld2kml
