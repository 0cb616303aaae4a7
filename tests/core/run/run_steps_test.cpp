/*
 * Tests how a run writes a track's KML document to disk and names it. writeOnDisk builds a
 * DocumentChoice for the chosen path and makes track 1 of the table with trackOfDocument. It then
 * hands that single track to writeChosenDocuments with DiskDocuments. The tests check the ".kml"
 * added to the chosen name, the escaped UTF-8 name line, the replacing of an earlier file, and the
 * failure message when the file cannot be created.
 */
#include "run/run_steps.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "document_fixtures.h"
#include "failure.h"
#include "failure_of.h"
#include "files/document_writer.h"
#include "formats/kml_document.h"
#include "test_support.h"

namespace kld2kml {
namespace {

using test::contentsOf;
using test::exampleTable;
using test::TemporaryFolder;
using testing::ElementsAre;

// Writes the table's track to disk as a run writes a track's document at the chosen name.
void writeOnDisk(const std::filesystem::path& chosen, const PointTable& table)
{
    DiskDocuments disk;
    const DocumentChoice choice(chosen);
    // The table's track is given as track number 1.
    const DocumentTrack only = trackOfDocument(choice, 1, table);
    // A span of one element made from the address of the only track.
    writeChosenDocuments(choice, {&only, 1}, disk);
}

TEST(TrackDocumentOnDisk, WritesTheNameLineAsChosenEscapedAndUtf8)
{
    TemporaryFolder folder;
    const auto chosen = folder / test::utf8Path("a&b [walk] 北京");
    writeOnDisk(chosen, exampleTable());
    EXPECT_THAT(folder.names(), ElementsAre("a&b [walk] 北京.kml"));
    const std::string document = contentsOf(folder / test::utf8Path("a&b [walk] 北京.kml"));
    // The name line holds the chosen path's text without ".kml", with & escaped as &amp;, between
    // CR LF line breaks.
    const std::string nameLine = "\r\n" + pathText(folder / test::utf8Path("a&amp;b [walk] 北京")) + "\r\n</name>";
    EXPECT_NE(document.find(nameLine), std::string::npos);
}

TEST(TrackDocumentOnDisk, ReplacesAnEarlierDocumentAndLeavesNothingElse)
{
    TemporaryFolder folder;
    test::writeFile(folder / "day1.kml", "earlier");
    writeOnDisk(folder / "day1.kml", exampleTable());
    EXPECT_THAT(folder.names(), ElementsAre("day1.kml"));
    // Nothing of "earlier" is left: the whole file equals what kmlDocument builds for the same
    // path text and table.
    EXPECT_EQ(contentsOf(folder / "day1.kml"), kmlDocument(pathText(folder / "day1.kml"), exampleTable(), 1, 2));
}

TEST(TrackDocumentOnDisk, AFileThatCannotBeCreatedFailsNamingIt)
{
    TemporaryFolder folder;
    // A folder stands where the document must go, and a missing folder holds it.
    std::filesystem::create_directory(folder / "taken.kml");
    // One path is blocked by the folder "taken.kml" and the other lies in a folder that does not
    // exist. Both fail with the path as chosen, plus ".kml".
    for (const auto& chosen : {folder / "taken", folder / "no such folder" / "day1"}) {
        EXPECT_EQ(test::failureOf([&] { writeOnDisk(chosen, exampleTable()); }).message(),
                  "Cannot create file " + pathText(chosen) + ".kml");
    }
    // Nothing is left behind by either failure, and the blocking folder stays empty.
    EXPECT_THAT(folder.names(), ElementsAre("taken.kml"));
    EXPECT_TRUE(std::filesystem::is_empty(folder / "taken.kml"));
}

}  // namespace
}  // namespace kld2kml
