#include "formats/kmz_archive.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

#include "failure.h"

namespace kld2kml {
namespace {

// The archive's records are written here, a few fields each: the ZIP
// libraries Debian ships come with no Windows build to link against.
constexpr std::string_view kEntryName = "doc.kml";
// Version 2.0 of the ZIP format: deflate, no 64-bit fields; made on MS-DOS
// terms (no Unix permissions).
constexpr std::uint16_t kZipVersion = 20;
constexpr std::uint16_t kDeflated = 8;
constexpr std::uint32_t kLocalHeader = 0x04034b50, kCentralHeader = 0x02014b50, kEndRecord = 0x06054b50;
constexpr std::size_t kLocalHeaderSize = 30, kCentralHeaderSize = 46, kEndRecordSize = 22;
constexpr std::uint32_t kDataDescriptor = 0x08074b50;
// The flag of an entry whose CRC and sizes follow its data.
constexpr std::uint16_t kSizesAfterData = 1 << 3;
constexpr std::uint64_t kMaxEntryBytes = std::numeric_limits<std::uint32_t>::max();

void put16(std::string& text, std::uint16_t value)
{
    text += static_cast<char>(value & 0xFF);
    text += static_cast<char>(value >> 8);
}

void put32(std::string& text, std::uint32_t value)
{
    put16(text, static_cast<std::uint16_t>(value & 0xFFFF));
    put16(text, static_cast<std::uint16_t>(value >> 16));
}

// The fields the local header and the central directory's header share,
// from the version needed to the name's length (the extra field's, 0, included).
void putEntryFields(std::string& text, ZipTime time, std::uint32_t crc, std::uint32_t packed, std::uint32_t size,
                    std::uint16_t flags = 0)
{
    put16(text, kZipVersion);  // needed to extract
    put16(text, flags);
    put16(text, kDeflated);
    put16(text, time.time);
    put16(text, time.date);
    put32(text, crc);
    put32(text, packed);
    put32(text, size);
    put16(text, static_cast<std::uint16_t>(kEntryName.size()));
    put16(text, 0);  // extra field length
}

std::uint32_t crcOf(std::string_view bytes)
{
    uLong crc = crc32(0, nullptr, 0);
    for (std::size_t done = 0; done < bytes.size();) {
        const auto part = static_cast<uInt>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes.data() + done), part);
        done += part;
    }
    return static_cast<std::uint32_t>(crc);
}

// Raw deflate (no zlib wrapper, as ZIP holds it) of `bytes`, added to `out`.
// At zlib's fastest level: a track's KML is deflated in less than half the
// time the default level takes, to an archive about a quarter larger.
void appendDeflated(std::string& out, std::string_view bytes)
{
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    const std::size_t start = out.size();
    // deflateBound is for one call's input; the parts below add a few bytes each.
    out.resize(start + deflateBound(&stream, static_cast<uLong>(bytes.size())) + 64 + bytes.size() / (1u << 20));
    std::size_t taken = 0, given = start;
    int status = Z_OK;
    while (status != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            const auto part = std::min<std::size_t>(bytes.size() - taken, 1u << 30);
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + taken));
            stream.avail_in = static_cast<uInt>(part);
            taken += part;
        }
        if (given == out.size()) out.resize(out.size() + (1u << 16));
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + given);
        stream.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - given, 1u << 30));
        const uInt room = stream.avail_out;
        status = deflate(&stream, taken == bytes.size() ? Z_FINISH : Z_NO_FLUSH);
        given += room - stream.avail_out;
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            deflateEnd(&stream);
            throw std::bad_alloc();
        }
    }
    deflateEnd(&stream);
    out.resize(given);
}

// The central directory of the one entry, its local header at the archive's
// start, and the end record, added to `archive`: the directory begins at the
// archive's byte `directory`.
void putDirectory(std::string& archive, ZipTime time, std::uint32_t crc, std::uint32_t packed, std::uint32_t size,
                  std::size_t directory, std::uint16_t flags = 0)
{
    put32(archive, kCentralHeader);
    put16(archive, kZipVersion);  // made by: MS-DOS terms, version 2.0
    putEntryFields(archive, time, crc, packed, size, flags);
    put16(archive, 0);  // comment length
    put16(archive, 0);  // disk number
    put16(archive, 0);  // internal attributes
    put32(archive, 0);  // external attributes
    put32(archive, 0);  // the local header's offset
    archive += kEntryName;
    constexpr auto directorySize = static_cast<std::uint32_t>(kCentralHeaderSize + kEntryName.size());

    put32(archive, kEndRecord);
    put16(archive, 0);  // this disk
    put16(archive, 0);  // the directory's disk
    put16(archive, 1);  // entries on this disk
    put16(archive, 1);  // entries
    put32(archive, directorySize);
    put32(archive, static_cast<std::uint32_t>(directory));
    put16(archive, 0);  // comment length
}

}  // namespace

ZipTime zipTime(const LocalTime& time)
{
    if (time.year < 1980) return {static_cast<std::uint16_t>(1 << 5 | 1), 0};
    if (time.year > 2107) return {static_cast<std::uint16_t>(127 << 9 | 12 << 5 | 31), 23 << 11 | 59 << 5 | 29};
    const int second = std::min(time.second, 59);
    return {static_cast<std::uint16_t>((time.year - 1980) << 9 | time.month << 5 | time.day),
            static_cast<std::uint16_t>(time.hour << 11 | time.minute << 5 | second / 2)};
}

std::string kmzArchive(std::string_view kml, ZipTime time)
{
    if (kml.size() >= kMaxEntryBytes) throw Failure(message::archiveTooLarge(kml.size()));
    const std::uint32_t crc = crcOf(kml);
    const auto size = static_cast<std::uint32_t>(kml.size());

    std::string archive;
    // The local header's sizes are filled in once the data is deflated.
    put32(archive, kLocalHeader);
    putEntryFields(archive, time, crc, 0, size);
    archive += kEntryName;
    appendDeflated(archive, kml);
    const std::size_t packedBytes = archive.size() - kLocalHeaderSize - kEntryName.size();
    const std::size_t directory = archive.size();
    if (directory + kCentralHeaderSize + kEntryName.size() + kEndRecordSize > kMaxEntryBytes)
        throw Failure(message::archiveTooLarge(kml.size()));
    const auto packed = static_cast<std::uint32_t>(packedBytes);
    std::string sizes;
    put32(sizes, packed);
    archive.replace(18, 4, sizes);

    putDirectory(archive, time, crc, packed, size, directory);
    return archive;
}

KmzStream::KmzStream(ZipTime time)
    : stream_(std::make_unique<z_stream>()), time_(time), crc_(static_cast<std::uint32_t>(crc32(0, nullptr, 0)))
{
    if (deflateInit2(stream_.get(), Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
}

KmzStream::~KmzStream()
{
    deflateEnd(stream_.get());
}

void KmzStream::deflateInto(std::string& out, std::string_view bytes, bool last)
{
    const std::size_t start = out.size();
    std::size_t given = start;
    stream_->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream_->avail_in = static_cast<uInt>(bytes.size());
    for (;;) {
        if (out.size() - given < (1u << 15)) out.resize(given + std::max<std::size_t>(1u << 16, bytes.size() / 2));
        stream_->next_out = reinterpret_cast<Bytef*>(out.data() + given);
        stream_->avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - given, 1u << 30));
        const uInt room = stream_->avail_out;
        const int status = deflate(stream_.get(), last ? Z_FINISH : Z_NO_FLUSH);
        given += room - stream_->avail_out;
        if (status == Z_STREAM_END) break;
        if (status != Z_OK && status != Z_BUF_ERROR) throw std::bad_alloc();
        // Without the end asked for, all is taken once deflate leaves room unused.
        if (!last && stream_->avail_in == 0 && stream_->avail_out > 0) break;
    }
    out.resize(given);
    packed_ += given - start;
}

bool KmzStream::add(std::string_view kml, std::string& out)
{
    // A part is at most a few MiB: it goes to deflate and the CRC in one call each.
    if (size_ + kml.size() >= kMaxEntryBytes || kml.size() >= (1u << 30)) return false;
    if (!headed_) {
        put32(out, kLocalHeader);
        putEntryFields(out, time_, 0, 0, 0, kSizesAfterData);
        out += kEntryName;
        headed_ = true;
    }
    crc_ = static_cast<std::uint32_t>(crc32(crc_, reinterpret_cast<const Bytef*>(kml.data()), static_cast<uInt>(kml.size())));
    size_ += kml.size();
    deflateInto(out, kml, false);
    return true;
}

bool KmzStream::finish(std::string& out)
{
    std::string rest;
    if (!headed_ && !add({}, rest)) return false;
    deflateInto(rest, {}, true);
    constexpr std::size_t kDescriptorSize = 16;
    const std::uint64_t directory = kLocalHeaderSize + kEntryName.size() + packed_ + kDescriptorSize;
    if (directory + kCentralHeaderSize + kEntryName.size() + kEndRecordSize > kMaxEntryBytes) return false;
    const auto packed = static_cast<std::uint32_t>(packed_);
    const auto size = static_cast<std::uint32_t>(size_);
    put32(rest, kDataDescriptor);
    put32(rest, crc_);
    put32(rest, packed);
    put32(rest, size);
    putDirectory(rest, time_, crc_, packed, size, static_cast<std::size_t>(directory), kSizesAfterData);
    out += rest;
    return true;
}

}  // namespace kld2kml
