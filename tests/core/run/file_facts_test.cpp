/*
 * Tests fileFacts, which reads a track file's image and gives the facts of each non-empty track
 * with its number, a total over those tracks, and what a cut file leaves past its end. Each file
 * is made with TrackFileBuilder and turned into a FileImage by imageOf. Every call passes '.' as
 * its last argument. Every call also passes kNoCorrections, except in the test where a correction
 * fails.
 */
#include "run/file_facts.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "failure.h"
#include "track_file_builder.h"

namespace kld2kml {
namespace {

using test::TrackFileBuilder;

// Copies the builder's bytes, seen as std::byte, into the byte range a FileImage is built from.
// Each test can then hand fileFacts an image without a file on disk.
FileImage imageOf(const TrackFileBuilder& file)
{
    const auto* bytes = reinterpret_cast<const std::byte*>(file.bytes().data());
    return FileImage(FileImage::Bytes(bytes, bytes + file.bytes().size()));
}

// Both corrections are given as the text "0". Every test but the one about failing corrections
// uses them.
const Corrections kNoCorrections{"0", "0"};

TEST(FileFacts, TotalAddsUpEveryTrackAndHoldsEveryBox)
{
    // The file's northmost and westmost point lie in track 1, its southmost
    // and eastmost in track 3; slot 2 is empty, track 4 lies within the rest.
    const auto file = TrackFileBuilder(4)
                          .slot({{418'680'000, 144'000'000}, {419'040'000, 143'820'000}})
                          .slot({})
                          .slot({{419'400'000, 143'280'000}, {419'220'000, 143'640'000}})
                          .slot({{419'112'000, 143'460'000}});
    const FileFacts facts = fileFacts(imageOf(file), kNoCorrections, '.');
    // The empty slot 2 gives no entry, so three tracks are listed. Each keeps its slot's number
    // (1, 3, 4), not its place in the list.
    ASSERT_EQ(facts.tracks.size(), 3u);
    EXPECT_EQ(facts.tracks[0].number, 1u);
    EXPECT_EQ(facts.tracks[1].number, 3u);
    EXPECT_EQ(facts.tracks[2].number, 4u);
    const TrackFacts& first = facts.tracks[0].facts;
    const TrackFacts& third = facts.tracks[1].facts;
    const TrackFacts& fourth = facts.tracks[2].facts;
    // Five points: two in track 1, none in slot 2, two in track 3 and one in track 4.
    EXPECT_EQ(facts.total.points, 5u);
    EXPECT_GT(first.metres, 0);
    EXPECT_GT(third.metres, 0);
    // Added up in the tracks' order, so that the total is the one their lines add up to.
    EXPECT_EQ(facts.total.metres, first.metres + third.metres + fourth.metres);
    // Asserted rather than expected, so the dereferences below run only when all three boxes
    // exist.
    ASSERT_TRUE(facts.total.bounds && first.bounds && third.bounds);
    EXPECT_EQ(facts.total.bounds->maxLatitude, first.bounds->maxLatitude);
    EXPECT_EQ(facts.total.bounds->minLongitude, first.bounds->minLongitude);
    EXPECT_EQ(facts.total.bounds->minLatitude, third.bounds->minLatitude);
    EXPECT_EQ(facts.total.bounds->maxLongitude, third.bounds->maxLongitude);
    // Track 1's own box has height, and the total reaches further south than track 1, as the
    // builder's comment says track 3 does.
    EXPECT_LT(first.bounds->minLatitude, first.bounds->maxLatitude);
    EXPECT_LT(facts.total.bounds->minLatitude, first.bounds->minLatitude);
}

TEST(FileFacts, AFileWithoutTracksTotalsNothing)
{
    // Checks both a file that counts no tracks and one whose two slots hold nothing. Each gives an
    // empty list, zero points, zero metres and no box.
    for (const auto& file : {TrackFileBuilder(0), std::move(TrackFileBuilder(2).slot({}).slot({}))}) {
        const FileFacts facts = fileFacts(imageOf(file), kNoCorrections, '.');
        EXPECT_TRUE(facts.tracks.empty());
        EXPECT_EQ(facts.total.points, 0u);
        EXPECT_EQ(facts.total.metres, 0);
        EXPECT_FALSE(facts.total.bounds);
    }
}

TEST(FileFacts, TellWhatLiesPastTheEndAsARunFindsIt)
{
    // One cut or whole file, with the points each listed track is short of and the range of track
    // numbers that lie wholly past the end.
    struct Case {
        const char* what;
        TrackFileBuilder file;
        std::vector<unsigned> pointsPastEnd;  // of each non-empty track
        std::optional<TrackRange> tracksPastEnd;
    };
    // A builder counting 3 tracks but given one slot leaves tracks 2 to 3 past the end. A cut
    // inside slot 3's count word leaves only track 3 past the end. Only the header leaves every
    // counted track past the end. Empty slots are not listed, so their tracks have no entry in
    // pointsPastEnd.
    const Case cases[] = {
        {"whole", std::move(TrackFileBuilder(2).slot({{1, 1}}).slot({{2, 2}})), {0, 0}, std::nullopt},
        {"cut on a slot boundary", std::move(TrackFileBuilder(3).slot({{1, 1}})), {0}, TrackRange{2, 3}},
        {"cut in the last count word",
         std::move(TrackFileBuilder(3).slot({}).slot({{1, 1}}).slot({{2, 2}}).truncate(
             TrackFileBuilder::countWordOffset(3) + 4)),
         {0},
         TrackRange{3, 3}},
        {"its count word whole",
         std::move(TrackFileBuilder(2).slot({}).slot({{1, 1}}).truncate(TrackFileBuilder::countWordOffset(2) + 5)),
         {1},
         std::nullopt},
        {"cut inside a point",
         std::move(TrackFileBuilder(2).slotCounting(1002, {{1, 1}}).truncate(TrackFileBuilder::sizeOfSlots(1) + 3)),
         {2},
         TrackRange{2, 2}},
        {"the header alone", TrackFileBuilder(4), {}, TrackRange{1, 4}},
        {"counting none", TrackFileBuilder(0), {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FileFacts facts = fileFacts(imageOf(c.file), kNoCorrections, '.');
        std::vector<unsigned> pointsPastEnd;
        // Gathered in list order, so a mismatch shows which listed track differs.
        for (const auto& track : facts.tracks) pointsPastEnd.push_back(track.pointsPastEnd);
        EXPECT_EQ(pointsPastEnd, c.pointsPastEnd);
        EXPECT_EQ(facts.tracksPastEnd, c.tracksPastEnd);
    }
}

TEST(FileFacts, CorrectionsThatFailFailAtTheFirstTrack)
{
    const auto file = TrackFileBuilder(1).slot({{418'680'000, 144'000'000}});
    // A first correction that is the word "north" makes fileFacts throw Failure once the file
    // holds a track.
    EXPECT_THROW(fileFacts(imageOf(file), {"north", "0"}, '.'), Failure);
    // Without a track no correction is read.
    EXPECT_NO_THROW(fileFacts(imageOf(TrackFileBuilder(0)), {"north", "0"}, '.'));
}

}  // namespace
}  // namespace kld2kml
