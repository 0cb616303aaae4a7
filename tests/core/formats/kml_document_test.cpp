#include "formats/kml_document.h"

#include "text/xml_text.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "coords/coordinate.h"
#include "coords/coordinate_text.h"
#include "failure.h"
#include "run/run_steps.h"
#include "test_support.h"

namespace kld2kml {
namespace {

using test::contentsOf;
using test::TemporaryFolder;
using testing::ElementsAre;

const std::filesystem::path kData = KLD2KML_TEST_DATA;

// The two points of the two-track example, with the default corrections.
PointTable exampleTable()
{
    CoordinateConverter converter;
    const Corrections defaults{"-0.01", "-0.01"};
    PointTable table;
    for (const auto& [lon, lat] : {std::pair{419000000, 143600000}, std::pair{0, 0}})
        table.append({converter.degrees(lon, "E", defaults, '.'), converter.degrees(lat, "N", defaults, '.')});
    return table;
}

TEST(KmlDocument, MatchesTheGoldenDocuments)
{
    const PointTable table = exampleTable();
    EXPECT_EQ(kmlDocument("/out/day1", table, 1, 2), contentsOf(kData / "two-point.kml"));
    EXPECT_EQ(kmlDocument("/out/one", table, 1, 1), contentsOf(kData / "one-point.kml"));
}

TEST(KmlDocument, HasNoPointLinesWhenTheLastRowIsBelowTheFirst)
{
    const std::string document = kmlDocument("x", exampleTable(), 2, 1);
    EXPECT_NE(document.find("<coordinates>\r\n </coordinates>"), std::string::npos);
    EXPECT_EQ(document.find(",0 "), std::string::npos);
}

// Writes the table's track to disk as a run writes a track's document at the chosen name.
void writeOnDisk(const std::filesystem::path& chosen, const PointTable& table)
{
    DiskDocuments disk;
    const DocumentChoice choice(chosen);
    const DocumentTrack only = trackOfDocument(choice, 1, table);
    writeChosenDocuments(choice, {&only, 1}, disk);
}

TEST(DocumentFileName, AddsKmlUnlessTheNameEndsInIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/out/day1", "/out/day1.kml"},     {"/out/day1.kml", "/out/day1.kml"},
        {"/out/DAY1.KmL", "/out/DAY1.KmL"}, {"/out/day1.kml.txt", "/out/day1.kml.txt.kml"},
        {"/out/kml", "/out/kml.kml"},       {"/out/.kml", "/out/.kml"},
    };
    for (const auto& [chosen, file] : cases) EXPECT_EQ(documentFileName(chosen, DocumentFormat::kml), std::filesystem::path(file)) << chosen;
}

TEST(DocumentNameLine, IsTheChosenNameWithMarkupCharactersEscaped)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/out/day1", "/out/day1"},
        {"C:\\out\\day1", "C:\\out\\day1"},
        {"/out/a&b <walk> 北京", "/out/a&amp;b &lt;walk&gt; 北京"},
        // Bytes that are no UTF-8, and characters XML does not allow, stand as U+FFFD.
        {"/out/caf\xE9.cld", "/out/caf\uFFFD.cld"},                  // Latin-1
        {"/out/\xB1\xB1\xBE\xA9", "/out/\uFFFD\uFFFD\uFFFD\uFFFD"},  // GB18030
        {"/out/a\x01"
         "b\x1F"
         "c\td",
         "/out/a\uFFFD"
         "b\uFFFD"
         "c\td"},
        {"/out/\xEF\xBF\xBE \xED\xA0\x80 \xC0\xAF \xF4\x90\x80\x80",
         "/out/\uFFFD \uFFFD\uFFFD\uFFFD \uFFFD\uFFFD \uFFFD\uFFFD\uFFFD\uFFFD"},
        {"/out/\xE5\x8C", "/out/\uFFFD\uFFFD"},  // a character cut short
    };
    for (const auto& [chosen, line] : cases) EXPECT_EQ(documentNameLine(chosen), line);
}

TEST(TrackDocumentOnDisk, WritesTheNameLineAsChosenEscapedAndUtf8)
{
    TemporaryFolder folder;
    const auto chosen = folder / test::utf8Path("a&b [walk] 北京");
    writeOnDisk(chosen, exampleTable());
    EXPECT_THAT(folder.names(), ElementsAre("a&b [walk] 北京.kml"));
    const std::string document = contentsOf(folder / test::utf8Path("a&b [walk] 北京.kml"));
    const std::string nameLine = "\r\n" + pathText(folder / test::utf8Path("a&amp;b [walk] 北京")) + "\r\n</name>";
    EXPECT_NE(document.find(nameLine), std::string::npos);
}

TEST(TrackDocumentOnDisk, ReplacesAnEarlierDocumentAndLeavesNothingElse)
{
    TemporaryFolder folder;
    test::writeFile(folder / "day1.kml", "earlier");
    writeOnDisk(folder / "day1.kml", exampleTable());
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
    EXPECT_EQ(contentsOf(folder / "day1.kml"), kmlDocument(pathText(folder / "day1.kml"), exampleTable(), 1, 2));
}

TEST(TrackDocumentOnDisk, AFileThatCannotBeCreatedFailsNamingIt)
{
    TemporaryFolder folder;
    // A folder stands where the document must go, and a missing folder holds it.
    std::filesystem::create_directory(folder / "taken.kml");
    for (const auto& chosen : {folder / "taken", folder / "no such folder" / "day1"}) {
        try {
            writeOnDisk(chosen, exampleTable());
            FAIL() << chosen;
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.message(), "Cannot create file " + pathText(chosen) + ".kml");
        }
    }
    EXPECT_THAT(folder.names(), ElementsAre("taken.kml"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "taken.kml"));
}

}  // namespace
}  // namespace kld2kml
