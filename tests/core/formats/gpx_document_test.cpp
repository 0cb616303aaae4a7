/*
 * Checks the GPX 1.1 text: an XML declaration, then a gpx element whose creator carries the
 * program's version. Metadata holds the escaped document name and the bounds of the points. A trk
 * follows for each track, with its escaped name and trkseg elements of trkpt points, latitude
 * before longitude. Lines are tab-indented and end in CRLF.
 */
#include "formats/gpx_document.h"

#include <gtest/gtest.h>

#include "document_fixtures.h"
#include "formats/document_format.h"

namespace kld2kml {
namespace {

using test::TwoTracks;

TEST(GpxDocument, HoldsEachTrackAsATrackOfOneSegment)
{
    const TwoTracks fixture;
    // "&", "<" and ">" are escaped, but the double quote in element text is not. The control
    // character in the second track's name becomes U+FFFD.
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

TEST(GpxDocument, HoldsEachPartOfASplitTrackAsASegment)
{
    const test::SplitTracks fixture;
    // Only the split track is written, given as a span of one.
    const std::string text = trackDocument(DocumentFormat::gpx, "x", {&fixture.tracks[0], 1}, {});
    EXPECT_NE(text.find("\t\t<name>walk</name>\r\n"
                        "\t\t<trkseg>\r\n"
                        "\t\t\t<trkpt lat=\"39.9\" lon=\"116.39129\"/>\r\n"
                        "\t\t\t<trkpt lat=\"39.91\" lon=\"116.4\"/>\r\n"
                        "\t\t</trkseg>\r\n"
                        "\t\t<trkseg>\r\n"
                        "\t\t\t<trkpt lat=\"40.5\" lon=\"117.5\"/>\r\n"
                        "\t\t</trkseg>\r\n"
                        "\t</trk>\r\n</gpx>\r\n"),
              std::string::npos)
        << text;
    // maxlat and maxlon come from the second part's lone point at 40.5, 117.5; the first part
    // reaches only 39.91 and 116.4.
    EXPECT_NE(text.find("maxlat=\"40.5\" maxlon=\"117.5\""), std::string::npos) << "the bounds hold every part";
}

}  // namespace
}  // namespace kld2kml
