#pragma once

// Builds track files byte by byte on the core's layout constants.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "track/track_file.h"

namespace kld2kml::test {

// Builds track files byte by byte on the core's layout: the header with the
// track count, then one slot after another, each with its count word and its
// points. Bytes nobody writes are zero.
class TrackFileBuilder {
public:
    struct RawPoint {
        std::int32_t longitude;
        std::int32_t latitude;
    };

    // Where point `index` (from 0) of the track in slot `track` (from 1) starts.
    static constexpr std::size_t pointOffset(std::uint64_t track, std::size_t index)
    {
        return static_cast<std::size_t>(track_file::kSlotOffset(track) + 4 + track_file::kTrackHeaderSize +
                                        track_file::kPointSize * index);
    }
    // Where the count word of slot `track` (from 1) starts.
    static constexpr std::size_t countWordOffset(std::uint64_t track)
    {
        return static_cast<std::size_t>(track_file::kSlotOffset(track));
    }
    // The size of a file holding the header and `count` whole slots.
    static constexpr std::size_t sizeOfSlots(std::uint64_t count)
    {
        return static_cast<std::size_t>(track_file::kHeaderSize + count * track_file::kSlotSize);
    }

    explicit TrackFileBuilder(std::int32_t trackCount) : bytes_(track_file::kHeaderSize, '\0')
    {
        put(track_file::kTrackCountOffset, static_cast<std::uint32_t>(trackCount));
    }

    // Adds the next slot, its count word countWord and its first points those
    // given (points past the slot's room run on into the bytes after it).
    TrackFileBuilder& slotCounting(std::uint32_t countWord, const std::vector<RawPoint>& points = {})
    {
        const std::uint64_t track = ++slots_;
        if (bytes_.size() < sizeOfSlots(track)) bytes_.resize(sizeOfSlots(track), '\0');
        put(countWordOffset(track), countWord);
        for (std::size_t i = 0; i < points.size(); ++i) point(track, i, points[i]);
        return *this;
    }
    // Adds the next slot, counting exactly the points given.
    TrackFileBuilder& slot(const std::vector<RawPoint>& points)
    {
        return slotCounting(static_cast<std::uint32_t>(points.size()), points);
    }
    // Writes point `index` (from 0) of the track in slot `track` (from 1).
    TrackFileBuilder& point(std::uint64_t track, std::size_t index, RawPoint raw)
    {
        put(pointOffset(track, index), static_cast<std::uint32_t>(raw.longitude));
        put(pointOffset(track, index) + 4, static_cast<std::uint32_t>(raw.latitude));
        return *this;
    }
    // Ends the file after `size` bytes.
    TrackFileBuilder& truncate(std::size_t size)
    {
        bytes_.resize(size);
        return *this;
    }
    // The little-endian word at `offset`, the file growing to hold it.
    void put(std::size_t offset, std::uint32_t word)
    {
        if (bytes_.size() < offset + 4) bytes_.resize(offset + 4, '\0');
        for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<char>(word >> (8 * i));
    }
    const std::string& bytes() const { return bytes_; }
    // Writes the file; whether every byte reached it.
    bool writeTo(const std::filesystem::path& file) const
    {
        std::ofstream out(file, std::ios::binary);
        out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
        return static_cast<bool>(out.flush());
    }

private:
    std::string bytes_;
    std::uint64_t slots_ = 0;
};

// The point most fixtures hold, and its point line with both corrections
// "-0.01"; the point line of (0, 0) with the same corrections.
inline constexpr TrackFileBuilder::RawPoint kFirstPoint{419000000, 143600000};
inline constexpr const char* kFirstPointLine = "116.291389465332,39.8258476257324,0 ";
inline constexpr const char* kZeroPointLine = "-0.097497247159481,-0.0630394741892815,0 ";

// The two-track file: track 1 holds kFirstPoint and (0, 0), track 2 no point.
inline TrackFileBuilder twoTrackFile()
{
    return std::move(TrackFileBuilder(2).slot({kFirstPoint, {0, 0}}).slot({}));
}

}  // namespace kld2kml::test
