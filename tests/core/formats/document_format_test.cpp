/*
 * Checks the table of document formats: each format's name and file extension, the lookup from a
 * name back to a format, and how an output path gains the format's extension. It also checks how
 * each format tells a datum other than WGS-84. The datum test builds each expected document from
 * the WGS-84 one, so the formats may differ only at the inserted note.
 */
#include "formats/document_format.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "document_fixtures.h"
#include "test_support.h"

namespace kld2kml {
namespace {

TEST(DocumentFormat, NamesAndExtensionsGoBothWays)
{
    const std::tuple<DocumentFormat, const char*, const char*> cases[] = {
        {DocumentFormat::kml, "kml", ".kml"},
        {DocumentFormat::gpx, "gpx", ".gpx"},
        {DocumentFormat::geojson, "geojson", ".geojson"},
        {DocumentFormat::kmz, "kmz", ".kmz"},
        {DocumentFormat::csv, "csv", ".csv"},
        {DocumentFormat::html, "html", ".html"},
    };
    // Keeps the case list in step with kDocumentFormats, so a format added to the table without a
    // case here fails the test.
    ASSERT_EQ(std::size(cases), kDocumentFormats.size());
    for (const auto& [format, name, extension] : cases) {
        EXPECT_EQ(formatName(format), name);
        EXPECT_EQ(formatExtension(format), extension);
        // Round trip: the name each format gives is the one formatNamed maps back to it.
        EXPECT_EQ(formatNamed(name), format);
    }
    EXPECT_EQ(kDocumentFormats.front(), DocumentFormat::kml);
    // formatNamed takes only the exact lowercase name. It accepts no other case, no dot, no
    // surrounding space and no list of names.
    for (const char* other : {"", "KML", "json", ".gpx", "gpx ", "kml,gpx"})
        EXPECT_EQ(formatNamed(other), std::nullopt) << other;
}

TEST(DocumentFormat, FileNameTakesTheFormatsExtensionUnlessItEndsInIt)
{
    // The extension counts in any case, but only the format's own: ".json" is not taken as GeoJSON
    // and ".kml" not as KMZ, so each gets the extension added after it.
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
    // Paths are built from UTF-8 text, so a name in Chinese characters keeps them, with ".csv"
    // after.
    for (const auto& [format, chosen, file] : cases)
        EXPECT_EQ(documentFileName(test::utf8Path(chosen), format), test::utf8Path(file)) << chosen;
}

TEST(DocumentFileName, AddsKmlUnlessTheNameEndsInIt)
{
    // A name that is only ".kml" already ends in the extension and is kept, while "kml" without a
    // dot gains one. ".kml" followed by another extension does not count.
    const std::pair<const char*, const char*> cases[] = {
        {"/out/day1", "/out/day1.kml"},     {"/out/day1.kml", "/out/day1.kml"},
        {"/out/DAY1.KmL", "/out/DAY1.KmL"}, {"/out/day1.kml.txt", "/out/day1.kml.txt.kml"},
        {"/out/kml", "/out/kml.kml"},       {"/out/.kml", "/out/.kml"},
    };
    for (const auto& [chosen, file] : cases)
        EXPECT_EQ(documentFileName(chosen, DocumentFormat::kml), std::filesystem::path(file)) << chosen;
}

// A document whose positions are not WGS-84 says so in the one place its
// format has for it, and is otherwise the WGS-84 document byte for byte; CSV
// has no such place.
TEST(DocumentFormat, ADatumOtherThanWgs84IsToldWhereTheFormatHasAPlace)
{
    const test::TwoTracks two;
    // A span of the first track alone, so KML is checked in its one-track layout as well as in its
    // layout of several tracks.
    const std::span<const DocumentTrack> one(two.tracks.data(), 1);
    for (const auto datum : {Datum::gcj02, Datum::bd09}) {
        // datumNote gives a note for each datum other than WGS-84, and dereferencing it here
        // relies on that.
        const std::string note = *datumNote(datum);
        // GeoJSON is told twice: a datum member, then a description member, in the collection's
        // head.
        const std::string datumMember = std::string("\"datum\": \"") + std::string(datumName(datum)) + "\", ";
        const std::tuple<DocumentFormat, std::span<const DocumentTrack>, std::string, std::string> cases[] = {
            {DocumentFormat::kml, one, "</name>\r\n", "\t<description>" + note + "</description>\r\n"},
            {DocumentFormat::kml, two.tracks, "</name>\r\n", "\t<description>" + note + "</description>\r\n"},
            {DocumentFormat::gpx, two.tracks, "</name>\r\n", "\t\t<desc>" + note + "</desc>\r\n"},
            {DocumentFormat::geojson, two.tracks, "\"name\": \"a\", ",
             datumMember + "\"description\": \"" + note + "\", "},
            {DocumentFormat::csv, two.tracks, "", ""},
        };
        for (const auto& [format, tracks, after, told] : cases) {
            const std::string plain = trackDocument(format, "a", tracks, {});
            // Passing WGS-84 explicitly gives the same bytes as leaving the datum out.
            EXPECT_EQ(trackDocument(format, "a", tracks, {}, Datum::wgs84), plain);
            std::string expected = plain;
            // The note goes right after the first occurrence of `after`, so in KML it follows the
            // first "</name>\r\n", the document's own name. CSV's empty note leaves the expected
            // text equal to the plain one.
            if (!told.empty()) expected.insert(plain.find(after) + after.size(), told);
            EXPECT_EQ(trackDocument(format, "a", tracks, {}, datum), expected)
                << formatName(format) << " of " << tracks.size() << ", " << datumName(datum);
        }
    }
    // Only WGS-84 has no note.
    EXPECT_EQ(datumNote(Datum::wgs84), std::nullopt);
}

}  // namespace
}  // namespace kld2kml
