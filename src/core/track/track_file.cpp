#include "track/track_file.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <span>
#include <stdexcept>
#include <system_error>

#include "failure.h"
#include "files/file_reading.h"

namespace kld2kml {

namespace {

// Room for a file of `size` bytes, its contents left to the read.
FileImage::Bytes bytesOfSize(std::uint64_t size)
{
    FileImage::Bytes bytes;
    try {
        if (size > bytes.max_size()) throw std::length_error("file size");
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        throw Failure(message::outOfMemory());
    } catch (const std::length_error&) {
        throw Failure(message::outOfMemory());
    }
    return bytes;
}

// How many of a file's `size` bytes a run can reach, told by its first bytes
// (the header, or all of a shorter file).
std::uint64_t reachableSize(std::uint64_t size, const FileImage::Bytes& head)
{
    return std::min(size, track_file::reachableEnd(trackCountOf(FileImage(head))));
}

// The failure of a file that cannot be read, with the system's reason for
// `error` (none for 0).
Failure cannotOpen(const std::filesystem::path& file, const std::error_code& error)
{
    return error ? Failure(message::cannotOpenFile(file), reasonOf(error)) : Failure(message::cannotOpenFile(file));
}

}  // namespace

FileImage FileImage::load(const std::filesystem::path& file)
{
    std::error_code error;
    auto fullPath = std::filesystem::absolute(file, error).lexically_normal();
    if (error) fullPath = file;
    try {
        FileReading reading(fullPath);
        const std::uint64_t fileSize = reading.size();
        // The header first: its track count tells how much of the file a run can reach.
        FileImage::Bytes head(static_cast<std::size_t>(std::min(fileSize, track_file::kHeaderSize)));
        head.resize(reading.read(head));
        auto bytes = bytesOfSize(reachableSize(fileSize, head));
        std::copy(head.begin(), head.end(), bytes.begin());
        const std::size_t done = head.size() + reading.read(std::span(bytes).subspan(head.size()));
        // A file that ended early (cut short meanwhile) ends where the reading did.
        const std::uint64_t end = done < bytes.size() ? done : fileSize;
        bytes.resize(done);
        return FileImage(std::move(bytes), end);
    } catch (const std::system_error& failed) {
        throw cannotOpen(fullPath, failed.code());
    }
}

}  // namespace kld2kml
