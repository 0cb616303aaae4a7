/*
 * Checks KML output two ways. kmlDocument, which writes a range of rows from a PointTable under a
 * prepared name line, is held to golden files, and trackDocument's KML is held to kmlDocument and
 * to the goldens. One track gives the plain document with a single LineString. Several tracks give
 * a Folder of Folders with one Placemark each, and a split track gives a MultiGeometry of
 * LineStrings. Styles come from the LineStyle argument, and a track's own colour overrides only
 * the style's colour.
 */
#include "formats/kml_document.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "coords/coordinate_text.h"
#include "document_fixtures.h"
#include "formats/document_format.h"
#include "formats/line_style.h"
#include "test_support.h"
#include "text/xml_text.h"

namespace kld2kml {
namespace {

using test::contentsOf;
using test::exampleTable;
using test::readBack;
using test::TwoTracks;
using Point = PointTable::Point;

// The golden documents' directory, given to the build as KLD2KML_TEST_DATA.
const std::filesystem::path kData = KLD2KML_TEST_DATA;

TEST(KmlDocument, MatchesTheGoldenDocuments)
{
    const PointTable table = exampleTable();
    // The last two arguments are the first and last rows written, both included: rows 1 to 2, then
    // row 1 alone.
    EXPECT_EQ(kmlDocument("/out/day1", table, 1, 2), contentsOf(kData / "two-point.kml"));
    EXPECT_EQ(kmlDocument("/out/one", table, 1, 1), contentsOf(kData / "one-point.kml"));
}

TEST(KmlDocument, HasNoPointLinesWhenTheLastRowIsBelowTheFirst)
{
    // With first row 2 and last row 1 the coordinates element is empty, and no ",0 " ending of a
    // point line appears anywhere.
    const std::string document = kmlDocument("x", exampleTable(), 2, 1);
    EXPECT_NE(document.find("<coordinates>\r\n </coordinates>"), std::string::npos);
    EXPECT_EQ(document.find(",0 "), std::string::npos);
}

// The points of a golden document, read back from its point lines: the 15
// digits a coordinate is written with read back as the same float.
std::vector<Point> goldenPoints(const std::filesystem::path& document)
{
    std::vector<Point> points;
    for (const auto& line : test::pointLines(document)) {
        const auto comma = line.find(',');
        // Each line reads as longitude, then latitude. The latitude's length, size minus comma
        // minus 4, drops the comma and the three characters ",0 " that end the line. For
        // "116.4,39.91,0 " (14 characters, comma at 5) that is 14 - 5 - 4 = 5 characters, "39.91".
        points.push_back({readBack(line.substr(0, comma)), readBack(line.substr(comma + 1, line.size() - comma - 4))});
    }
    return points;
}

// A golden document's name line: its seventh line.
std::string goldenName(const std::string& document)
{
    std::size_t start = 0;
    // Each pass moves start past one CRLF, and six passes leave it at the start of the seventh
    // line.
    for (int line = 1; line < 7; ++line) start = document.find("\r\n", start) + 2;
    return document.substr(start, document.find("\r\n", start) - start);
}

TEST(KmlTrackDocument, OfOneTrackWithTheDefaultStyleIsTheGoldenDocument)
{
    // Each golden is rebuilt from its own points and name as one track named "Path" with no
    // colour, so the default style must give the golden's style.
    for (const char* golden : {"two-point.kml", "one-point.kml", "sample-1.kml", "sample-2.kml", "sample-3.kml"}) {
        const std::string expected = contentsOf(kData / golden);
        const auto points = goldenPoints(kData / golden);
        // Guards against a golden with no point lines, which would make an empty track.
        ASSERT_FALSE(points.empty()) << golden;
        const std::vector<DocumentTrack> tracks{{1, "Path", points, std::nullopt}};
        EXPECT_EQ(trackDocument(DocumentFormat::kml, goldenName(expected), tracks, {}), expected) << golden;
    }
}

TEST(KmlTrackDocument, EscapesTheNameAsTheNameLineDoes)
{
    const std::vector<Point> points{{1.0f, 2.0f}};
    const std::vector<DocumentTrack> tracks{{1, "t", points, std::nullopt}};
    const std::string name = "/out/a&b <walk> caf\xE9";
    PointTable table;
    table.append(points[0]);
    // kmlDocument gets the name through documentNameLine, so the one-track document must escape
    // "&", "<", ">" and the lone byte 0xE9 exactly as that name line does.
    EXPECT_EQ(trackDocument(DocumentFormat::kml, name, tracks, {}), kmlDocument(documentNameLine(name), table, 1, 1));
}

// The plain document of one track with `color` and `width` in its style.
std::string styledDocument(const std::string& name, const std::vector<Point>& points, const std::string& color,
                           const std::string& width)
{
    PointTable table;
    for (const auto& point : points) table.append(point);
    // All rows, from 1 to the last point.
    std::string document = kmlDocument(documentNameLine(name), table, 1, points.size());
    // 23 and 16 are the lengths of "<color>64eeee17</color>" and "<width>6</width>", the default
    // style's elements being replaced.
    document.replace(document.find("<color>64eeee17</color>"), 23, "<color>" + color + "</color>");
    document.replace(document.find("<width>6</width>"), 16, "<width>" + width + "</width>");
    return document;
}

TEST(KmlTrackDocument, OfOneTrackTakesTheStylesColourAndWidthOrTheTracksOwnColour)
{
    const std::vector<Point> points{{116.39129f, 39.9f}, {116.4f, 39.91f}};
    const LineStyle style{"ffff0000", "2.5"};
    const std::vector<DocumentTrack> plain{{1, "t", points, std::nullopt}};
    // The style's colour and width both replace the defaults.
    EXPECT_EQ(trackDocument(DocumentFormat::kml, "/out/a", plain, style),
              styledDocument("/out/a", points, "ffff0000", "2.5"));
    // With no colour in the style the default colour stays and only the width changes.
    EXPECT_EQ(trackDocument(DocumentFormat::kml, "/out/a", plain, {std::nullopt, "3"}),
              styledDocument("/out/a", points, "64eeee17", "3"));
    const std::vector<DocumentTrack> own{{1, "t", points, "ff00ff00"}};
    // The track's own colour wins over the style's colour, while the style's width still applies.
    EXPECT_EQ(trackDocument(DocumentFormat::kml, "/out/a", own, style),
              styledDocument("/out/a", points, "ff00ff00", "2.5"));
}

// A point line as the KML document writes it.
std::string pointLine(Point point)
{
    // Points are written longitude first, with a zero altitude and a space before the CRLF.
    return formatCoordinate(point.longitude) + "," + formatCoordinate(point.latitude) + ",0 \r\n";
}

TEST(KmlTrackDocument, OfSeveralTracksHoldsAFolderForEach)
{
    TwoTracks fixture;
    // Only the second track, number 3, gets its own colour, so it needs a style of its own named
    // from its track number.
    fixture.tracks[1].color = "ff0000ff";
    const std::string document = trackDocument(DocumentFormat::kml, "/out/day 1", fixture.tracks, {std::nullopt, "4"});
    // The head is cut from the golden at the length the new document has before its name. This
    // relies on both sharing the same text up to the name.
    const std::string head = contentsOf(kData / "two-point.kml").substr(0, document.find("/out/day 1"));
    // The shared style "lineStyle" serves the first track and "lineStyle-3" the coloured one, with
    // the style's width 4 in both. Each track sits in a Folder with its name, holding a Placemark
    // of the same name.
    EXPECT_EQ(document, head +
                            "/out/day 1\r\n"
                            "</name>\r\n"
                            "\t<Style id=\"lineStyle\">\r\n"
                            "\t\t<LineStyle>\r\n"
                            "\t\t\t<color>64eeee17</color>\r\n"
                            "\t\t\t<width>4</width>\r\n"
                            "\t\t</LineStyle>\r\n"
                            "\t</Style>\r\n"
                            "\t<Style id=\"lineStyle-3\">\r\n"
                            "\t\t<LineStyle>\r\n"
                            "\t\t\t<color>ff0000ff</color>\r\n"
                            "\t\t\t<width>4</width>\r\n"
                            "\t\t</LineStyle>\r\n"
                            "\t</Style>\r\n"
                            "\t<Folder>\r\n"
                            "\t\t<name>Tracks</name>\r\n"
                            "\t\t<open>1</open>\r\n"
                            "\t\t<Folder>\r\n"
                            "\t\t\t<name>Day \"1\" &amp; &lt;walk&gt;</name>\r\n"
                            "\t\t\t<Placemark>\r\n"
                            "\t\t\t\t<name>Day \"1\" &amp; &lt;walk&gt;</name>\r\n"
                            "\t\t\t\t<styleUrl>#lineStyle</styleUrl>\r\n"
                            "<LineString> <tessellate>1</tessellate> <coordinates>\r\n" +
                            pointLine(fixture.first[0]) + pointLine(fixture.first[1]) +
                            " </coordinates></LineString>\r\n"
                            "\t\t\t</Placemark>\r\n"
                            "\t\t</Folder>\r\n"
                            "\t\t<Folder>\r\n"
                            "\t\t\t<name>北京\uFFFD</name>\r\n"
                            "\t\t\t<Placemark>\r\n"
                            "\t\t\t\t<name>北京\uFFFD</name>\r\n"
                            "\t\t\t\t<styleUrl>#lineStyle-3</styleUrl>\r\n"
                            "<LineString> <tessellate>1</tessellate> <coordinates>\r\n" +
                            pointLine(fixture.third[0]) +
                            " </coordinates></LineString>\r\n"
                            "\t\t\t</Placemark>\r\n"
                            "\t\t</Folder>\r\n"
                            "\t</Folder>\r\n"
                            "</Document></kml>\r\n");
}

TEST(KmlTrackDocument, OfSeveralTracksEachInItsOwnColourHasNoSharedStyle)
{
    TwoTracks fixture;
    // Every track takes its palette colour by position, so no track uses the shared style.
    for (std::size_t i = 0; i < fixture.tracks.size(); ++i) fixture.tracks[i].color = trackPalette(i);
    const std::string document = trackDocument(DocumentFormat::kml, "x", fixture.tracks, {});
    EXPECT_EQ(document.find("<Style id=\"lineStyle\">"), std::string::npos);
    // Two styles, one per track, named from track numbers 1 and 3. The style has no width, so each
    // keeps the default 6.
    EXPECT_EQ(test::occurrences(document, "<Style id="), 2u);
    EXPECT_THAT(document, testing::HasSubstr("<Style id=\"lineStyle-1\">\r\n\t\t<LineStyle>\r\n\t\t\t<color>" +
                                             trackPalette(0) + "</color>\r\n\t\t\t<width>6</width>"));
    EXPECT_THAT(document, testing::HasSubstr("<styleUrl>#lineStyle-1</styleUrl>"));
    EXPECT_THAT(document, testing::HasSubstr("<styleUrl>#lineStyle-3</styleUrl>"));
}

TEST(KmlDocument, HoldsASplitTrackAsAMultiGeometryOfLineStrings)
{
    const test::SplitTracks fixture;
    // Only the split first track, so the single-track layout is built.
    const std::string one = kmlTrackDocument("x", {&fixture.tracks[0], 1}, {});
    // The same three points as one unsplit track, the reference the split document is derived
    // from.
    const std::string plain = kmlTrackDocument("x", std::vector<DocumentTrack>{{1, "walk", fixture.first, {}}}, {});
    // The plain document with the opening and closing of the parts, and a line string for each.
    std::string expected = plain;
    const auto replace = [&](const std::string& what, const std::string& with) {
        const auto at = expected.find(what);
        ASSERT_NE(at, std::string::npos) << what;
        expected.replace(at, what.size(), with);
    };
    replace("<LineString> <tessellate>", "<MultiGeometry><LineString> <tessellate>");
    // "117.5,40.5" is the first point of the second part. The first part's line string is closed
    // and a new one opened right before it.
    replace("117.5,40.5",
            "\r\n </coordinates></LineString>\r\n<LineString> <tessellate>1</tessellate> "
            "<coordinates>\r\n117.5,40.5");
    // In the one-track layout the line string is followed by " </Placemark>" on the same line, and
    // the MultiGeometry closes between them.
    replace("</LineString> </Placemark>", "</LineString></MultiGeometry> </Placemark>");
    // The point lines of the first part end where the second begins.
    replace(",0 \r\n\r\n </coordinates>", ",0 \r\n </coordinates>");
    EXPECT_EQ(one, expected);

    // Both tracks give the folder layout, where the Placemark closes on its own tab-indented line
    // after the MultiGeometry.
    const std::string both = kmlTrackDocument("x", fixture.tracks, {});
    EXPECT_NE(both.find("<coordinates>\r\n117.5,40.5,0 \r\n </coordinates></LineString></MultiGeometry>\r\n"
                        "\t\t\t</Placemark>\r\n"),
              std::string::npos)
        << both;
    // Track 3 has one part, so only track 1 opens a MultiGeometry.
    EXPECT_EQ(test::occurrences(both, "<MultiGeometry>"), 1u) << "the track of one part has none";
}

}  // namespace
}  // namespace kld2kml
