#pragma once

// The track file: its layout, and the image of a file as a run reads it.

#include <cstddef>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "track/file_room.h"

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
inline constexpr std::uint64_t kPointSize = 8;
// The points a slot has room for; a count above it reads on into the bytes after the slot.
inline constexpr std::uint64_t kSlotRoom = (kSlotSize - 4 - kTrackHeaderSize) / kPointSize;
static_assert(kSlotRoom == 1000);
// The most points a count word's lower half counts.
inline constexpr std::uint64_t kMostPoints = 0xFFFF;
inline constexpr std::uint64_t kSlotOffset(std::uint64_t track)
{
    return kHeaderSize + (track - 1) * kSlotSize;
}

// Where a run's reading ends at the most in a file whose header counts
// `trackCount` tracks: the header, the slots up to the track count, and past
// the last slot's count word and track header as many points as a count can
// count (a count above a slot's room reads on into the bytes after it).
inline constexpr std::uint64_t reachableEnd(std::int32_t trackCount)
{
    if (trackCount < 1) return kHeaderSize;
    return kSlotOffset(static_cast<std::uint64_t>(trackCount)) + 4 + kTrackHeaderSize + kMostPoints * kPointSize;
}
}  // namespace track_file

// An allocator that leaves the bytes it makes room for as they come: a file's
// bytes are read over them at once, and zeroing them first would cost a pass
// over the memory.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    using value_type = T;
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept
    {
    }
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    T* allocate(std::size_t count)
    {
        if (count > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(fileRoom(count * sizeof(T)));
    }
    void deallocate(T* room, std::size_t count) noexcept { freeFileRoom(room, count * sizeof(T)); }
    template <class U>
    void construct(U* place) noexcept
    {
        ::new (static_cast<void*>(place)) U;
    }
    template <class U, class... Arguments>
    void construct(U* place, Arguments&&... arguments)
    {
        ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
};

// A track file in memory, as much of it as a run can reach. A word is read
// from any offset: bytes at or past the end count as zero, so a short file
// reads as if padded with zeros.
class FileImage {
public:
    // Reads the part of the file that a run can reach (track_file::reachableEnd
    // of its header's track count), and the file's size. Fails with "Cannot
    // open file %s" (the full path) or, when that part does not fit in memory,
    // "Out of memory while expanding memory stream".
    static FileImage load(const std::filesystem::path& file);
    using Bytes = std::vector<std::byte, UninitializedAllocator<std::byte>>;
    // A whole file.
    explicit FileImage(Bytes bytes) : bytes_(std::move(bytes)), size_(bytes_.size()) {}
    // The first bytes of a file of `fileSize` bytes, at least all a run reaches.
    FileImage(Bytes head, std::uint64_t fileSize)
        : bytes_(std::move(head)), size_(std::max<std::uint64_t>(fileSize, bytes_.size()))
    {
    }

    // The file's size.
    std::uint64_t size() const { return size_; }
    // How many of its bytes are in memory.
    std::uint64_t heldSize() const { return bytes_.size(); }
    // The little-endian 32-bit word at `offset`, read into a zeroed buffer:
    // bytes past those held (the end of the file, or past a run's reach)
    // count as zero.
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
    Bytes bytes_;
    std::uint64_t size_;
};

// The track count of a file's header; a file too short for it reads its
// missing bytes as zero.
inline std::int32_t trackCountOf(const FileImage& image)
{
    return static_cast<std::int32_t>(image.wordAt(track_file::kTrackCountOffset));
}

}  // namespace kld2kml
