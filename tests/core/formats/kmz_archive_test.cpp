#include "formats/kmz_archive.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/document_format.h"
#include "formats/local_time.h"
#include "failure.h"

namespace kld2kml {
namespace {

using Point = PointTable::Point;

std::uint32_t get16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1)) << 8;
}

std::uint32_t get32(const std::string& bytes, std::size_t at)
{
    return get16(bytes, at) | get16(bytes, at + 2) << 16;
}

// Raw deflate data inflated with zlib.
std::string inflated(std::string_view packed, std::size_t size)
{
    std::string out(size + 1, '\0');
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.data()));
    stream.avail_in = static_cast<uInt>(packed.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    EXPECT_EQ(stream.avail_in, 0u) << "bytes after the deflate data";
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// One archive's entry as its records say: read from the end record back to
// the central directory and on to the local header, every field the two
// headers share checked to agree.
struct Entry {
    std::string name;
    std::string bytes;
    std::uint32_t crc;
    std::uint16_t date;
    std::uint16_t time;
};

Entry onlyEntry(const std::string& archive)
{
    Entry entry{};
    const std::size_t end = archive.size() - 22;
    EXPECT_EQ(get32(archive, end), 0x06054b50u);
    EXPECT_EQ(get16(archive, end + 8), 1u) << "entries on this disk";
    EXPECT_EQ(get16(archive, end + 10), 1u) << "entries";
    EXPECT_EQ(get16(archive, end + 20), 0u) << "comment";
    const std::size_t directory = get32(archive, end + 16);
    EXPECT_EQ(directory + get32(archive, end + 12), end) << "the directory ends where the end record begins";
    EXPECT_EQ(get32(archive, directory), 0x02014b50u);
    EXPECT_EQ(get16(archive, directory + 10), 8u) << "deflated";
    const std::size_t local = get32(archive, directory + 42);
    EXPECT_EQ(local, 0u) << "the first entry";
    EXPECT_EQ(get32(archive, local), 0x04034b50u);
    // From "version needed" to the name's length the two headers agree.
    EXPECT_EQ(archive.substr(local + 4, 26), archive.substr(directory + 6, 26));
    const std::size_t nameLength = get16(archive, local + 26);
    EXPECT_EQ(get16(archive, local + 28), 0u) << "extra field";
    entry.name = archive.substr(local + 30, nameLength);
    EXPECT_EQ(archive.substr(directory + 46, nameLength), entry.name);
    entry.time = static_cast<std::uint16_t>(get16(archive, local + 10));
    entry.date = static_cast<std::uint16_t>(get16(archive, local + 12));
    entry.crc = get32(archive, local + 14);
    const std::size_t packed = get32(archive, local + 18), size = get32(archive, local + 22);
    const std::size_t data = local + 30 + nameLength;
    EXPECT_EQ(data + packed, directory) << "the data ends where the directory begins";
    entry.bytes = inflated(std::string_view(archive).substr(data, packed), size);
    EXPECT_EQ(entry.bytes.size(), size);
    return entry;
}

std::uint32_t crcOf(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

TEST(KmzArchive, HoldsTheKmlDocumentAsDocKml)
{
    std::vector<Point> points;
    for (int i = 0; i < 65535; ++i) points.push_back({116.3f + i * 1e-5f, 39.9f - i * 1e-5f});
    const std::vector<Point> few{{-0.0974972f, -0.0630395f}};
    const std::vector<std::vector<DocumentTrack>> documents{
        {{1, "t", points, std::nullopt}},
        {{1, "t", few, std::nullopt}},
        {{2, "a", few, std::nullopt}, {5, "b", points, "ff0000ff"}},
    };
    for (const auto& tracks : documents) {
        const std::string kml = trackDocument(DocumentFormat::kml, "/out/北京 & \"co\"", tracks, {});
        const std::string archive = kmzArchive(kml, {0x5A21, 0x6C2F});
        const Entry entry = onlyEntry(archive);
        EXPECT_EQ(entry.name, "doc.kml");
        EXPECT_EQ(entry.bytes, kml);
        EXPECT_EQ(entry.crc, crcOf(kml));
        EXPECT_EQ(entry.date, 0x5A21u);
        EXPECT_EQ(entry.time, 0x6C2Fu);
        EXPECT_LT(archive.size(), kml.size() / 2 + 200) << "deflated";
    }
}

TEST(KmzArchive, IsTheSameBytesForTheSameDocumentAndTime)
{
    const std::vector<Point> points{{1.0f, 2.0f}, {3.0f, 4.0f}};
    const std::string kml =
        trackDocument(DocumentFormat::kml, "x", std::vector<DocumentTrack>{{1, "t", points, std::nullopt}}, {});
    EXPECT_EQ(kmzArchive(kml, {0x5A21, 0x6C2F}), kmzArchive(kml, {0x5A21, 0x6C2F}));
    EXPECT_NE(kmzArchive(kml, {0x5A21, 0x6C2F}), kmzArchive(kml, {0x5A22, 0x6C2F}));
}

TEST(KmzArchive, OfAnEmptyDocumentHoldsAnEmptyEntry)
{
    const Entry entry = onlyEntry(kmzArchive("", {0x21, 0}));
    EXPECT_EQ(entry.bytes, "");
    EXPECT_EQ(entry.crc, 0u);
}

TEST(TrackDocument, OfKmzIsTheArchiveOfTheKmlDocumentAtTheTimeNow)
{
    const std::vector<Point> points{{116.39129f, 39.9f}, {116.4f, 39.91f}};
    const std::vector<DocumentTrack> tracks{{1, "t", points, std::nullopt}};
    const LineStyle style{"ff00ff00", "3"};
    const ZipTime before = zipTime(localTimeNow());
    const Entry entry = onlyEntry(trackDocument(DocumentFormat::kmz, "/out/a", tracks, style));
    const ZipTime after = zipTime(localTimeNow());
    EXPECT_EQ(entry.bytes, trackDocument(DocumentFormat::kml, "/out/a", tracks, style));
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
