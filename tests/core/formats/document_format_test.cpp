#include "formats/document_format.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "coords/coordinate_text.h"
#include "failure.h"
#include "text/json_text.h"
#include "formats/kml_document.h"
#include "text/xml_text.h"
#include "formats/line_style.h"
#include "formats/map_position.h"
#include "coords/number_text.h"
#include "test_support.h"

namespace kld2kml {
namespace {

using test::contentsOf;
using Point = PointTable::Point;

const std::filesystem::path kData = KLD2KML_TEST_DATA;

TEST(DocumentFormat, NamesAndExtensionsGoBothWays)
{
    const std::tuple<DocumentFormat, const char*, const char*> cases[] = {
        {DocumentFormat::kml, "kml", ".kml"},
        {DocumentFormat::gpx, "gpx", ".gpx"},
        {DocumentFormat::geojson, "geojson", ".geojson"},
        {DocumentFormat::kmz, "kmz", ".kmz"},
        {DocumentFormat::csv, "csv", ".csv"},
    };
    ASSERT_EQ(std::size(cases), kDocumentFormats.size());
    for (const auto& [format, name, extension] : cases) {
        EXPECT_EQ(formatName(format), name);
        EXPECT_EQ(formatExtension(format), extension);
        EXPECT_EQ(formatNamed(name), format);
    }
    EXPECT_EQ(kDocumentFormats.front(), DocumentFormat::kml);
    for (const char* other : {"", "KML", "json", ".gpx", "gpx ", "kml,gpx"})
        EXPECT_EQ(formatNamed(other), std::nullopt) << other;
}

TEST(DocumentFormat, FileNameTakesTheFormatsExtensionUnlessItEndsInIt)
{
    const std::tuple<DocumentFormat, const char*, const char*> cases[] = {
        {DocumentFormat::gpx, "/out/day1", "/out/day1.gpx"},
        {DocumentFormat::gpx, "/out/day1.GPX", "/out/day1.GPX"},
        {DocumentFormat::gpx, "/out/day1.kml", "/out/day1.kml.gpx"},
        {DocumentFormat::geojson, "/out/day1.json", "/out/day1.json.geojson"},
        {DocumentFormat::geojson, "/out/day1.GeoJSON", "/out/day1.GeoJSON"},
        {DocumentFormat::kmz, "/out/day1.kml", "/out/day1.kml.kmz"},
        {DocumentFormat::kmz, "/out/day1.KMZ", "/out/day1.KMZ"},
        {DocumentFormat::csv, "/out/北京 & co", "/out/北京 & co.csv"},
        {DocumentFormat::kml, "/out/day1.KmL", "/out/day1.KmL"},
        {DocumentFormat::kml, "/out/day1.gpx", "/out/day1.gpx.kml"},
    };
    for (const auto& [format, chosen, file] : cases)
        EXPECT_EQ(documentFileName(test::utf8Path(chosen), format), test::utf8Path(file)) << chosen;
}

// --- Number text ---------------------------------------------------------------

float readBack(const std::string& text)
{
    float value = std::numeric_limits<float>::quiet_NaN();
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    EXPECT_EQ(error, std::errc{}) << text;
    EXPECT_EQ(end, text.data() + text.size()) << text;
    return value;
}

// How many significant digits a plain decimal text has: its digits, the
// leading and the trailing zeros aside.
std::size_t significantDigits(const std::string& text)
{
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits += c;
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 0;
    const auto last = digits.find_last_not_of('0');
    return last - first + 1;
}

// The least number of significant digits any decimal needs to read back as
// `value`. For each count, the nearest decimal of that many digits and its
// neighbours either side: at the least value of a binade the lower neighbour
// is half as far, so the nearest may miss where the one above reads back.
std::size_t leastDigits(float value)
{
    for (int precision = 0; precision < 9; ++precision) {
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision).ptr;
        const std::string written(text, end);
        const auto mark = written.find('e');
        std::string digits = written.substr(0, mark);
        std::erase(digits, '.');
        const long long whole = std::stoll(digits);
        const int exponent = std::stoi(written.substr(mark + 1)) - precision;
        for (const long long step : {-1, 0, 1}) {
            const std::string candidate = std::to_string(whole + step) + "e" + std::to_string(exponent);
            float back = 0;
            std::from_chars(candidate.data(), candidate.data() + candidate.size(), back);
            if (back == value) return static_cast<std::size_t>(precision + 1);
        }
    }
    return 9;
}

void expectShortestPlain(float value)
{
    const std::string text = numberText(value);
    ASSERT_LT(text.size(), kMaxNumberText);
    EXPECT_EQ(text.find_first_not_of("-0123456789."), std::string::npos) << text;
    EXPECT_EQ(readBack(text), value) << text;
    if (value != 0) {
        EXPECT_EQ(significantDigits(text), leastDigits(value)) << text;
    }
    // Of the shortest decimals, the nearest: the library's own text.
    char exact[kMaxNumberText];
    EXPECT_EQ(text, std::string_view(exact, formatNumberExact(value, exact))) << text;
}

TEST(NumberText, IsTheShortestPlainDecimalThatReadsBack)
{
    const std::pair<float, const char*> cases[] = {
        {116.39129f, "116.39129"},
        {39.9f, "39.9"},
        {1.2e-5f, "0.000012"},
        {-1.2e-5f, "-0.000012"},
        {-73.985f, "-73.985"},
        {180.0f, "180"},
        {-90.0f, "-90"},
        {0.1f, "0.1"},
        {1e10f, "10000000000"},
        {16777216.0f, "16777216"},
        {16777218.0f, "16777218"},
        {1.5e30f, "1500000000000000000000000000000"},
        {-3e20f, "-300000000000000000000"},
        {0.0f, "0"},
        {-0.0f, "0"},
        {std::numeric_limits<float>::denorm_min(), "0.000000000000000000000000000000000000000000001"},
        {-std::numeric_limits<float>::max(), "-340282350000000000000000000000000000000"},
    };
    for (const auto& [value, text] : cases) {
        EXPECT_EQ(numberText(value), text);
        expectShortestPlain(value);
    }
    // Negative zero reads back as a zero, which compares equal.
    EXPECT_EQ(readBack(numberText(-0.0f)), -0.0f);
}

TEST(NumberText, IsShortestAndReadsBackForFloatsOfEveryMagnitude)
{
    // Random bit patterns below 4096 in magnitude, both signs, and the floats
    // about each power of ten from 10^-10 to 10^4.
    std::mt19937 random(20240607);
    std::uniform_int_distribution<std::uint32_t> bits(0, std::bit_cast<std::uint32_t>(4096.0f));
    for (int i = 0; i < 200000; ++i) {
        const float magnitude = std::bit_cast<float>(bits(random));
        expectShortestPlain(random() % 2 ? -magnitude : magnitude);
        if (HasFailure()) return;
    }
    for (int exponent = -10; exponent <= 4; ++exponent) {
        const float power = static_cast<float>(std::pow(10.0, exponent));
        for (float value : {std::nextafter(power, 0.0f), power, std::nextafter(power, 1e30f)}) {
            expectShortestPlain(value);
            expectShortestPlain(-value);
        }
    }
    for (float value : {std::numeric_limits<float>::min(), std::numeric_limits<float>::max(), 179.99998f, 89.99999f})
        expectShortestPlain(value);
    // The edges of every binade: its least value (whose lower neighbour is half
    // as far), the next, the middle and the two greatest, odd and even.
    for (std::uint32_t biased = 1; biased < 255; ++biased)
        for (std::uint32_t fraction : {0u, 1u, 2u, 0x400000u, 0x7FFFFEu, 0x7FFFFFu})
            expectShortestPlain(std::bit_cast<float>(biased << 23 | fraction));
    // And floats of any magnitude at all.
    std::uniform_int_distribution<std::uint32_t> finite(0, std::bit_cast<std::uint32_t>(
                                                               std::numeric_limits<float>::max()));
    for (int i = 0; i < 50000; ++i) {
        const float magnitude = std::bit_cast<float>(finite(random));
        expectShortestPlain(random() % 2 ? -magnitude : magnitude);
        if (HasFailure()) return;
    }
}

TEST(MetresText, IsRoundedToTheDecimetre)
{
    const std::pair<double, const char*> cases[] = {
        {1336.977766, "1337.0"}, {0.0, "0.0"},    {0.04, "0.0"}, {0.06, "0.1"},
        {12.34, "12.3"},         {12.36, "12.4"}, {-0.0, "0.0"}, {19936288.579, "19936288.6"},
    };
    for (const auto& [metres, text] : cases) EXPECT_EQ(metresText(metres), text) << metres;
}

// --- The formats of a small document -----------------------------------------------

// Two tracks: track 1 of two points, named with markup characters; track 3 of
// one point south and west, named with Chinese and a control character.
struct TwoTracks {
    std::vector<Point> first{{116.39129f, 39.9f}, {116.4f, 39.91f}};
    std::vector<Point> third{{-73.985f, -40.758f}};
    std::vector<DocumentTrack> tracks{{1, "Day \"1\" & <walk>", first, std::nullopt},
                                      {3, "北京\x01", third, std::nullopt}};
};

TEST(GpxDocument, HoldsEachTrackAsATrackOfOneSegment)
{
    const TwoTracks fixture;
    EXPECT_EQ(trackDocument(DocumentFormat::gpx, "/out/day 1 & 北京", fixture.tracks, {}),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
              "<gpx version=\"1.1\" creator=\"kld2kml " KLD2KML_VERSION
              "\" xmlns=\"http://www.topografix.com/GPX/1/1\">\r\n"
              "\t<metadata>\r\n"
              "\t\t<name>/out/day 1 &amp; 北京</name>\r\n"
              "\t\t<bounds minlat=\"-40.758\" minlon=\"-73.985\" maxlat=\"39.91\" maxlon=\"116.4\"/>\r\n"
              "\t</metadata>\r\n"
              "\t<trk>\r\n"
              "\t\t<name>Day \"1\" &amp; &lt;walk&gt;</name>\r\n"
              "\t\t<trkseg>\r\n"
              "\t\t\t<trkpt lat=\"39.9\" lon=\"116.39129\"/>\r\n"
              "\t\t\t<trkpt lat=\"39.91\" lon=\"116.4\"/>\r\n"
              "\t\t</trkseg>\r\n"
              "\t</trk>\r\n"
              "\t<trk>\r\n"
              "\t\t<name>北京\uFFFD</name>\r\n"
              "\t\t<trkseg>\r\n"
              "\t\t\t<trkpt lat=\"-40.758\" lon=\"-73.985\"/>\r\n"
              "\t\t</trkseg>\r\n"
              "\t</trk>\r\n"
              "</gpx>\r\n");
}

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

TEST(CsvDocument, HoldsARowForEachPoint)
{
    const TwoTracks fixture;
    EXPECT_EQ(trackDocument(DocumentFormat::csv, "/out/day 1", fixture.tracks, {}),
              "track,point,latitude,longitude\r\n"
              "1,1,39.9,116.39129\r\n"
              "1,2,39.91,116.4\r\n"
              "3,1,-40.758,-73.985\r\n");
}

TEST(JsonString, IsValidUtf8WithQuotesBackslashesAndControlsEscaped)
{
    const std::pair<std::string, std::string> cases[] = {
        {"/out/day1", "\"/out/day1\""},
        {"a\"b\\c/d", "\"a\\\"b\\\\c/d\""},
        {"tab\tnew\nline\r\x1F\x7F", "\"tab\\u0009new\\u000aline\\u000d\\u001f\\u007f\""},
        {std::string("nul\0end", 7), "\"nul\\u0000end\""},
        {"北京 \xF0\x9F\x97\xBA", "\"北京 \xF0\x9F\x97\xBA\""},
        {"caf\xE9 \xED\xA0\x80 \xE5\x8C", "\"caf\uFFFD \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD\""},
    };
    for (const auto& [text, json] : cases) EXPECT_EQ(jsonString(text), json) << text;
}

// --- Where a map puts a point ----------------------------------------------------

TEST(MapPosition, WrapsTheLongitudeIntoTheMapsRange)
{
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
        ASSERT_TRUE(wrapped >= -180.0f && wrapped < 180.0f) << longitude << " → " << wrapped;
    }
}

TEST(MapPosition, RefusesALatitudeOffTheMapSayingWhere)
{
    const std::vector<Point> points{{10.0f, 90.0f}, {10.0f, -90.0f}, {10.0f, 95.3f}};
    const DocumentTrack track{3, "t", points, std::nullopt};
    EXPECT_EQ(mapPosition(track, 0).latitude, 90.0f);
    EXPECT_EQ(mapPosition(track, 1).latitude, -90.0f);
    try {
        mapPosition(track, 2);
        FAIL() << "a latitude of 95.3 was placed";
    } catch (const Failure& failure) {
        EXPECT_STREQ(failure.what(), "Track 3 point 3 lies at latitude 95.3, outside -90 to 90");
    }
    const std::vector<Point> south{{0.0f, 0.0f}, {0.0f, -90.00001f}};
    for (const auto format : {DocumentFormat::gpx, DocumentFormat::geojson}) {
        const std::vector<DocumentTrack> tracks{{1, "a", std::span(points).subspan(0, 2), std::nullopt},
                                                {7, "b", south, std::nullopt}};
        try {
            trackDocument(format, "x", tracks, {});
            ADD_FAILURE() << formatName(format) << " placed a latitude of -90.00001";
        } catch (const Failure& failure) {
            EXPECT_STREQ(failure.what(), "Track 7 point 2 lies at latitude -90.00001, outside -90 to 90");
        }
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
    EXPECT_THAT(trackDocument(DocumentFormat::csv, "x", tracks, {}), testing::HasSubstr("1,1,10,190.5\r\n"));
    // A table, like the KML document, holds even a latitude no map has.
    const std::vector<Point> north{{190.5f, 95.3f}};
    const std::vector<DocumentTrack> off{{2, "t", north, std::nullopt}};
    EXPECT_THAT(trackDocument(DocumentFormat::csv, "x", off, {}), testing::HasSubstr("2,1,95.3,190.5\r\n"));
    EXPECT_THAT(trackDocument(DocumentFormat::kml, "x", off, {}), testing::HasSubstr("190.5,95.3000030517578,0 \r\n"));
}

// --- KML: the plain document, several tracks, the line style ------------------------

// The points of a golden document, read back from its point lines: the 15
// digits a coordinate is written with read back as the same float.
std::vector<Point> goldenPoints(const std::filesystem::path& document)
{
    std::vector<Point> points;
    for (const auto& line : test::pointLines(document)) {
        const auto comma = line.find(',');
        points.push_back({readBack(line.substr(0, comma)), readBack(line.substr(comma + 1, line.size() - comma - 4))});
    }
    return points;
}

// A golden document's name line: its seventh line.
std::string goldenName(const std::string& document)
{
    std::size_t start = 0;
    for (int line = 1; line < 7; ++line) start = document.find("\r\n", start) + 2;
    return document.substr(start, document.find("\r\n", start) - start);
}

TEST(KmlTrackDocument, OfOneTrackWithTheDefaultStyleIsTheGoldenDocument)
{
    for (const char* golden : {"two-point.kml", "one-point.kml", "sample-1.kml", "sample-2.kml", "sample-3.kml"}) {
        const std::string expected = contentsOf(kData / golden);
        const auto points = goldenPoints(kData / golden);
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
    EXPECT_EQ(trackDocument(DocumentFormat::kml, name, tracks, {}), kmlDocument(documentNameLine(name), table, 1, 1));
}

// The plain document of one track with `color` and `width` in its style.
std::string styledDocument(const std::string& name, const std::vector<Point>& points, const std::string& color,
                           const std::string& width)
{
    PointTable table;
    for (const auto& point : points) table.append(point);
    std::string document = kmlDocument(documentNameLine(name), table, 1, points.size());
    document.replace(document.find("<color>64eeee17</color>"), 23, "<color>" + color + "</color>");
    document.replace(document.find("<width>6</width>"), 16, "<width>" + width + "</width>");
    return document;
}

TEST(KmlTrackDocument, OfOneTrackTakesTheStylesColourAndWidthOrTheTracksOwnColour)
{
    const std::vector<Point> points{{116.39129f, 39.9f}, {116.4f, 39.91f}};
    const LineStyle style{"ffff0000", "2.5"};
    const std::vector<DocumentTrack> plain{{1, "t", points, std::nullopt}};
    EXPECT_EQ(trackDocument(DocumentFormat::kml, "/out/a", plain, style),
              styledDocument("/out/a", points, "ffff0000", "2.5"));
    EXPECT_EQ(trackDocument(DocumentFormat::kml, "/out/a", plain, {std::nullopt, "3"}),
              styledDocument("/out/a", points, "64eeee17", "3"));
    const std::vector<DocumentTrack> own{{1, "t", points, "ff00ff00"}};
    EXPECT_EQ(trackDocument(DocumentFormat::kml, "/out/a", own, style),
              styledDocument("/out/a", points, "ff00ff00", "2.5"));
}

// A point line as the KML document writes it.
std::string pointLine(Point point)
{
    return formatCoordinate(point.longitude) + "," + formatCoordinate(point.latitude) + ",0 \r\n";
}

TEST(KmlTrackDocument, OfSeveralTracksHoldsAFolderForEach)
{
    TwoTracks fixture;
    fixture.tracks[1].color = "ff0000ff";
    const std::string document = trackDocument(DocumentFormat::kml, "/out/day 1", fixture.tracks, {std::nullopt, "4"});
    const std::string head = contentsOf(kData / "two-point.kml").substr(0, document.find("/out/day 1"));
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
    for (std::size_t i = 0; i < fixture.tracks.size(); ++i) fixture.tracks[i].color = trackPalette(i);
    const std::string document = trackDocument(DocumentFormat::kml, "x", fixture.tracks, {});
    EXPECT_EQ(document.find("<Style id=\"lineStyle\">"), std::string::npos);
    EXPECT_EQ(test::occurrences(document, "<Style id="), 2u);
    EXPECT_THAT(document, testing::HasSubstr("<Style id=\"lineStyle-1\">\r\n\t\t<LineStyle>\r\n\t\t\t<color>" +
                                             trackPalette(0) + "</color>\r\n\t\t\t<width>6</width>"));
    EXPECT_THAT(document, testing::HasSubstr("<styleUrl>#lineStyle-1</styleUrl>"));
    EXPECT_THAT(document, testing::HasSubstr("<styleUrl>#lineStyle-3</styleUrl>"));
}

// --- Colours and widths -------------------------------------------------------------

TEST(KmlColor, TakesHexAndNamesAsAlphaBlueGreenRed)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"#FF8000", "ff0080ff"},  {"#ff8000", "ff0080ff"},   {"#80FF8000", "800080ff"},  {"#00000000", "00000000"},
        {"#123456", "ff563412"},  {"#AbCdEf", "ffefcdab"},   {"red", "ff0000ff"},        {"Blue", "ffff0000"},
        {"GREEN", "ff008000"},    {"yellow", "ff00ffff"},    {"cyan", "ffffff00"},       {"magenta", "ffff00ff"},
        {"white", "ffffffff"},    {"black", "ff000000"},     {"orange", "ff00a5ff"},     {"purple", "ff800080"},
        {"", std::nullopt},       {"#", std::nullopt},       {"#12345", std::nullopt},   {"#1234567", std::nullopt},
        {"FF8000", std::nullopt}, {"#GG0000", std::nullopt}, {" red", std::nullopt},     {"#ff8000 ", std::nullopt},
        {"pink", std::nullopt},   {"#-12345", std::nullopt}, {"0xff8000", std::nullopt},
    };
    for (const auto& [text, color] : cases) EXPECT_EQ(kmlColor(text), color) << text;
}

TEST(LineWidthText, TakesAPositiveNumberUpTo100)
{
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"6", "6"},
        {"2.5", "2.5"},
        {"2.50", "2.5"},
        {"06", "6"},
        {"100", "100"},
        {"0.5", "0.5"},
        {".5", "0.5"},
        {"0", std::nullopt},
        {"-1", std::nullopt},
        {"100.1", std::nullopt},
        {"", std::nullopt},
        {"1e1", std::nullopt},
        {"+3", std::nullopt},
        {"3px", std::nullopt},
        {" 3", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"2,5", std::nullopt},
        {"1e-50", std::nullopt},
        {"0.0000000000000000000000000000000000000000000000001", std::nullopt},
    };
    for (const auto& [text, width] : cases) EXPECT_EQ(lineWidthText(text), width) << text;
}

TEST(TrackPalette, GivesDistinctColoursInTurn)
{
    std::vector<std::string> colors;
    for (std::size_t i = 0; i < kPaletteSize; ++i) {
        const std::string color = trackPalette(i);
        EXPECT_EQ(color.size(), 8u);
        EXPECT_EQ(color.substr(0, 2), "ff") << "opaque";
        EXPECT_EQ(color.find_first_not_of("0123456789abcdef"), std::string::npos) << color;
        EXPECT_THAT(colors, testing::Not(testing::Contains(color)));
        colors.push_back(color);
    }
    EXPECT_EQ(trackPalette(kPaletteSize), trackPalette(0));
    EXPECT_EQ(trackPalette(kPaletteSize + 3), trackPalette(3));
}

}  // namespace
}  // namespace kld2kml
