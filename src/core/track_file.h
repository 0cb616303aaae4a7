#pragma once

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

namespace kld2kml {

// Layout of a KLD track file, little-endian throughout: a 68-byte header
// holding the track count at offset 56, then one fixed-size slot per track.
// A slot starts with the point count word (only its low 16 bits count), then
// a 40-byte track header, then 8 bytes per point: longitude, latitude.
namespace track_file {
inline constexpr std::uint64_t kHeaderSize = 68;
inline constexpr std::uint64_t kTrackCountOffset = 56;
inline constexpr std::uint64_t kSlotSize = 8044;
inline constexpr std::uint64_t kTrackHeaderSize = 40;
inline constexpr std::uint64_t kSlotOffset(std::uint64_t track) { return kHeaderSize + (track - 1) * kSlotSize; }
}  // namespace track_file

// A whole file in memory. A word is read from any offset: bytes at or past
// the end count as zero, so a short file reads as if padded with zeros.
class FileImage {
public:
    // Loads the file whole. Fails with "Cannot open file %s" (the full path)
    // or, when it does not fit in memory, "Out of memory while expanding memory stream".
    static FileImage load(const std::filesystem::path& file);
    explicit FileImage(std::vector<std::byte> bytes) : bytes_(std::move(bytes)) {}

    std::uint64_t size() const { return bytes_.size(); }
    // The little-endian 32-bit word at `offset`, read into a zeroed buffer:
    // bytes past the end count as zero.
    std::uint32_t wordAt(std::uint64_t offset) const
    {
        unsigned char word[4] = {};
        // A word wholly inside is read in one piece: byte by byte, the reads
        // would cost more than the arithmetic done with them.
        if (offset + 4 <= bytes_.size() && offset + 4 > offset)
            std::memcpy(word, bytes_.data() + offset, 4);
        else if (offset < bytes_.size())
            std::memcpy(word, bytes_.data() + offset, static_cast<std::size_t>(bytes_.size() - offset));
        return std::uint32_t{word[0]} | std::uint32_t{word[1]} << 8 | std::uint32_t{word[2]} << 16 |
               std::uint32_t{word[3]} << 24;
    }

private:
    std::vector<std::byte> bytes_;
};

}  // namespace kld2kml
