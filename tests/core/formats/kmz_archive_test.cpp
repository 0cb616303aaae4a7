/*
 * Checks the KMZ archive: a ZIP holding the KML document as its single entry "doc.kml", compressed
 * and stamped with a DOS date and time. kmzArchive builds it in one call, with the sizes in the
 * local header. KmzStream takes the document in parts: add appends archive bytes to the caller's
 * string, and finish ends the archive with the sizes after the data. Entries are read back with
 * onlyEntry, and their CRC is compared with crcOf.
 */
#include "formats/kmz_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "formats/document_format.h"
#include "formats/local_time.h"
#include "failure.h"
#include "zip_entry.h"

namespace kld2kml {
namespace {

using Point = PointTable::Point;
using test::crcOf;
using test::Entry;
using test::onlyEntry;

TEST(KmzArchive, HoldsTheKmlDocumentAsDocKml)
{
    std::vector<Point> points;
    // 65535 points give a long document; the tiny steps keep every point distinct.
    for (int i = 0; i < 65535; ++i) points.push_back({116.3f + i * 1e-5f, 39.9f - i * 1e-5f});
    const std::vector<Point> few{{-0.0974972f, -0.0630395f}};
    // One long track, one track of a single point, and two tracks where the second has its own
    // colour.
    const std::vector<std::vector<DocumentTrack>> documents{
        {{1, "t", points, std::nullopt}},
        {{1, "t", few, std::nullopt}},
        {{2, "a", few, std::nullopt}, {5, "b", points, "ff0000ff"}},
    };
    for (const auto& tracks : documents) {
        const std::string kml = trackDocument(DocumentFormat::kml, "/out/北京 & \"co\"", tracks, {});
        // The {date, time} pair is given, so the archive does not depend on the clock.
        const std::string archive = kmzArchive(kml, {0x5A21, 0x6C2F});
        const Entry entry = onlyEntry(archive);
        EXPECT_EQ(entry.name, "doc.kml");
        EXPECT_EQ(entry.flags, 0u) << "the sizes in the local header";
        EXPECT_EQ(entry.bytes, kml);
        EXPECT_EQ(entry.crc, crcOf(kml));
        EXPECT_EQ(entry.date, 0x5A21u);
        EXPECT_EQ(entry.time, 0x6C2Fu);
        // The archive must come under half the document's size plus 200 bytes of room for the ZIP
        // headers.
        EXPECT_LT(archive.size(), kml.size() / 2 + 200) << "deflated";
    }
}

TEST(KmzArchive, IsTheSameBytesForTheSameDocumentAndTime)
{
    const std::vector<Point> points{{1.0f, 2.0f}, {3.0f, 4.0f}};
    const std::string kml =
        trackDocument(DocumentFormat::kml, "x", std::vector<DocumentTrack>{{1, "t", points, std::nullopt}}, {});
    // The same document and time give identical bytes. A date one unit later changes them, so the
    // time is written into the archive.
    EXPECT_EQ(kmzArchive(kml, {0x5A21, 0x6C2F}), kmzArchive(kml, {0x5A21, 0x6C2F}));
    EXPECT_NE(kmzArchive(kml, {0x5A21, 0x6C2F}), kmzArchive(kml, {0x5A22, 0x6C2F}));
}

TEST(KmzArchive, OfAnEmptyDocumentHoldsAnEmptyEntry)
{
    // An empty document still makes one entry, with no bytes and CRC 0.
    const Entry entry = onlyEntry(kmzArchive("", {0x21, 0}));
    EXPECT_EQ(entry.bytes, "");
    EXPECT_EQ(entry.crc, 0u);
}

TEST(KmzStream, GivesAnArchiveOfTheDocumentAddedInPartsWithItsSizesAfterTheData)
{
    std::vector<Point> points;
    for (int i = 0; i < 65535; ++i) points.push_back({116.3f + i * 1e-5f, 39.9f - i * 1e-5f});
    const std::string kml =
        trackDocument(DocumentFormat::kml, "/out/a", std::vector<DocumentTrack>{{1, "t", points, std::nullopt}}, {});
    // Whole, in parts of every size (an empty one among them), and nothing at all.
    const std::vector<std::vector<std::size_t>> cuts{{kml.size()}, {1, 0, 70000, 1u << 20}, {}};
    for (const auto& cut : cuts) {
        const std::string document = cut.empty() ? std::string() : kml;
        KmzStream stream({0x5A21, 0x6C2F});
        std::string archive;
        std::size_t done = 0;
        for (const auto part : cut) {
            // A part is clipped to what remains, so the over-long last part takes only the rest.
            const auto taken = std::min(part, document.size() - done);
            ASSERT_TRUE(stream.add(std::string_view(document).substr(done, taken), archive));
            done += taken;
        }
        // Whatever the cuts left is added at the end; this is an empty view when they covered it
        // all.
        ASSERT_TRUE(stream.add(std::string_view(document).substr(done), archive));
        ASSERT_TRUE(stream.finish(archive));
        const Entry entry = onlyEntry(archive);
        // Flag value 8 is ZIP's general purpose bit 3: the CRC and sizes follow the compressed
        // data in a data descriptor.
        EXPECT_EQ(entry.flags, 8u) << "the sizes after the data";
        EXPECT_EQ(entry.name, "doc.kml");
        EXPECT_TRUE(entry.bytes == document) << cut.size() << " parts";
        EXPECT_EQ(entry.crc, crcOf(document));
        EXPECT_EQ(entry.date, 0x5A21u);
        EXPECT_EQ(entry.time, 0x6C2Fu);
        // documentBytes counts the document bytes taken in, not the archive's.
        EXPECT_EQ(stream.documentBytes(), document.size());
    }
}

TEST(TrackDocument, OfKmzIsTheArchiveOfTheKmlDocumentAtTheTimeNow)
{
    const std::vector<Point> points{{116.39129f, 39.9f}, {116.4f, 39.91f}};
    const std::vector<DocumentTrack> tracks{{1, "t", points, std::nullopt}};
    const LineStyle style{"ff00ff00", "3"};
    // The archive's time is read from the local clock between these two readings, so it must fall
    // between them.
    const ZipTime before = zipTime(localTimeNow());
    const Entry entry = onlyEntry(trackDocument(DocumentFormat::kmz, "/out/a", tracks, style));
    const ZipTime after = zipTime(localTimeNow());
    EXPECT_EQ(entry.bytes, trackDocument(DocumentFormat::kml, "/out/a", tracks, style));
    // Date in the high 16 bits and time in the low 16 make one number that orders moments as the
    // clock does. Each field packs its parts from the largest unit in the high bits to the
    // smallest in the low.
    const auto moment = [](ZipTime time) { return std::uint32_t{time.date} << 16 | time.time; };
    EXPECT_LE(moment(before), std::uint32_t{entry.date} << 16 | entry.time);
    EXPECT_GE(moment(after), std::uint32_t{entry.date} << 16 | entry.time);
}

TEST(ZipTime, IsTheDosDateAndTime)
{
    struct Case {
        LocalTime time;
        std::uint16_t date;
        std::uint16_t dayTime;
    };
    // The DOS date is (year - 1980) << 9 | month << 5 | day, and the time is hour << 11 | minute
    // << 5 | seconds / 2. So 2025-01-01 gives 45 << 9 | 1 << 5 | 1, 59 seconds give 29, and 1
    // second rounds down to 0. A leap second is held as 59. A time before 1980 becomes 1980-01-01
    // 00:00:00, and one after 2107 becomes 2107-12-31 23:59:58.
    const Case cases[] = {
        {{2025, 1, 1, 0, 0, 0}, 45 << 9 | 1 << 5 | 1, 0},
        {{2024, 12, 31, 23, 59, 59}, 44 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},
        {{1980, 1, 1, 0, 0, 1}, 1 << 5 | 1, 0},
        {{2016, 12, 31, 23, 59, 60}, 36 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},  // a leap second
        {{1970, 6, 15, 12, 0, 0}, 1 << 5 | 1, 0},                                       // before the first
        {{2108, 1, 1, 0, 0, 0}, 127 << 9 | 12 << 5 | 31, 23 << 11 | 59 << 5 | 29},      // after the last
    };
    for (const auto& [time, date, dayTime] : cases) {
        const ZipTime zip = zipTime(time);
        EXPECT_EQ(zip.date, date) << time.year << "-" << time.month << "-" << time.day;
        EXPECT_EQ(zip.time, dayTime) << time.hour << ":" << time.minute << ":" << time.second;
    }
}

}  // namespace
}  // namespace kld2kml
