#pragma once

// A ZIP archive of one entry read back for a test: its records checked against each other, its data inflated with zlib.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace kld2kml::test {

inline std::uint32_t get16(const std::string& bytes, std::size_t at)
{
    return static_cast<unsigned char>(bytes.at(at)) | static_cast<unsigned char>(bytes.at(at + 1)) << 8;
}

inline std::uint32_t get32(const std::string& bytes, std::size_t at)
{
    return get16(bytes, at) | get16(bytes, at + 2) << 16;
}

// Raw deflate data inflated with zlib.
inline std::string inflated(std::string_view packed, std::size_t size)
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
    std::uint16_t flags;  // the general purpose flags
};

inline Entry onlyEntry(const std::string& archive)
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
    entry.flags = static_cast<std::uint16_t>(get16(archive, local + 6));
    const bool sizesAfterData = (entry.flags & 8) != 0;
    if (sizesAfterData) {
        // The local header's CRC and sizes are 0; the rest agrees.
        EXPECT_EQ(archive.substr(local + 4, 10), archive.substr(directory + 6, 10));
        EXPECT_EQ(archive.substr(local + 14, 12), std::string(12, '\0'));
        EXPECT_EQ(archive.substr(local + 26, 4), archive.substr(directory + 28, 4));
    } else {
        // From "version needed" to the name's length the two headers agree.
        EXPECT_EQ(archive.substr(local + 4, 26), archive.substr(directory + 6, 26));
    }
    const std::size_t nameLength = get16(archive, local + 26);
    EXPECT_EQ(get16(archive, local + 28), 0u) << "extra field";
    entry.name = archive.substr(local + 30, nameLength);
    EXPECT_EQ(archive.substr(directory + 46, nameLength), entry.name);
    entry.time = static_cast<std::uint16_t>(get16(archive, local + 10));
    entry.date = static_cast<std::uint16_t>(get16(archive, local + 12));
    entry.crc = get32(archive, directory + 16);
    const std::size_t packed = get32(archive, directory + 20), size = get32(archive, directory + 24);
    const std::size_t data = local + 30 + nameLength;
    if (sizesAfterData) {
        // The data descriptor, with its signature, repeats the directory's CRC and sizes.
        EXPECT_EQ(get32(archive, data + packed), 0x08074b50u);
        EXPECT_EQ(archive.substr(data + packed + 4, 12), archive.substr(directory + 16, 12));
        EXPECT_EQ(data + packed + 16, directory) << "the descriptor ends where the directory begins";
    } else {
        EXPECT_EQ(data + packed, directory) << "the data ends where the directory begins";
    }
    entry.bytes = inflated(std::string_view(archive).substr(data, packed), size);
    EXPECT_EQ(entry.bytes.size(), size);
    return entry;
}

inline std::uint32_t crcOf(const std::string& bytes)
{
    return static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

}  // namespace kld2kml::test
