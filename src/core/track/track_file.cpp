#include "track/track_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <new>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#endif

#include "failure.h"
#include "files/file_names.h"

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

#ifdef MADV_HUGEPAGE
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Whether a room of `bytes` is taken in large pages; its freeing asks the same.
bool inLargePages(std::size_t bytes)
{
    return bytes >= kLargePage;
}

// The room a file of `bytes` takes in large pages: whole ones, so that none
// of it falls back to small pages at either end.
std::size_t largeRoom(std::size_t bytes)
{
    if (bytes > static_cast<std::size_t>(-1) - (kLargePage - 1)) throw std::bad_alloc();
    return (bytes + kLargePage - 1) & ~(kLargePage - 1);
}
#endif

}  // namespace

void* fileRoom(std::size_t bytes)
{
#ifdef MADV_HUGEPAGE
    if (inLargePages(bytes)) {
        const std::size_t room = largeRoom(bytes);
        void* pages = ::operator new(room, std::align_val_t{kLargePage});
        ::madvise(pages, room, MADV_HUGEPAGE);
        return pages;
    }
#endif
    return ::operator new(bytes);
}

void freeFileRoom(void* room, [[maybe_unused]] std::size_t bytes) noexcept
{
#ifdef MADV_HUGEPAGE
    if (inLargePages(bytes)) {
        ::operator delete(room, std::align_val_t{kLargePage});
        return;
    }
#endif
    ::operator delete(room);
}

#ifdef _WIN32
// Opened for reading; other programs may read the file meanwhile but not write it.
FileImage FileImage::load(const std::filesystem::path& file)
{
    std::error_code error;
    auto fullPath = std::filesystem::absolute(file, error).lexically_normal();
    if (error) fullPath = file;
    const HANDLE handle = CreateFileW(win32FileName(fullPath).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    const auto lastError = [] { return std::error_code(static_cast<int>(GetLastError()), std::system_category()); };
    if (handle == INVALID_HANDLE_VALUE) throw cannotOpen(fullPath, lastError());
    const std::unique_ptr<void, decltype(&CloseHandle)> closer(handle, &CloseHandle);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size) || size.QuadPart < 0) throw cannotOpen(fullPath, lastError());
    const auto fileSize = static_cast<std::uint64_t>(size.QuadPart);
    // Reads on from `done` until `bytes` is full or the file ends; returns how far it came.
    const auto readInto = [&](FileImage::Bytes& bytes, std::size_t done) {
        while (done < bytes.size()) {
            const auto chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, std::size_t{1} << 30));
            DWORD read = 0;
            if (!ReadFile(handle, bytes.data() + done, chunk, &read, nullptr)) throw cannotOpen(fullPath, lastError());
            if (read == 0) break;
            done += read;
        }
        return done;
    };
    // The header first: its track count tells how much of the file a run can reach.
    FileImage::Bytes head(static_cast<std::size_t>(std::min(fileSize, track_file::kHeaderSize)));
    head.resize(readInto(head, 0));
    auto bytes = bytesOfSize(reachableSize(fileSize, head));
    std::copy(head.begin(), head.end(), bytes.begin());
    const std::size_t done = head.size() < bytes.size() ? readInto(bytes, head.size()) : head.size();
    // A file that ended early (cut short meanwhile) ends where the reading did.
    const std::uint64_t end = done < bytes.size() ? done : fileSize;
    bytes.resize(done);
    return FileImage(std::move(bytes), end);
}
#else
FileImage FileImage::load(const std::filesystem::path& file)
{
    const auto fullPath = std::filesystem::absolute(file).lexically_normal();
    std::error_code error;
    if (std::filesystem::is_directory(fullPath, error))
        throw cannotOpen(fullPath, std::make_error_code(std::errc::is_a_directory));
    // The stream says nothing of why; the call beneath it leaves errno.
    const auto lastError = [] { return std::error_code(errno, std::generic_category()); };
    errno = 0;
    std::ifstream in(fullPath, std::ios::binary | std::ios::ate);
    if (!in) throw cannotOpen(fullPath, lastError());
    const std::streamoff size = in.tellg();
    if (size < 0) throw cannotOpen(fullPath, lastError());
    const auto fileSize = static_cast<std::uint64_t>(size);
    in.seekg(0);
    errno = 0;
    // The header first: its track count tells how much of the file a run can reach.
    FileImage::Bytes head(static_cast<std::size_t>(std::min(fileSize, track_file::kHeaderSize)));
    if (!in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size())))
        throw cannotOpen(fullPath, lastError());
    auto bytes = bytesOfSize(reachableSize(fileSize, head));
    std::copy(head.begin(), head.end(), bytes.begin());
    if (!in.read(reinterpret_cast<char*>(bytes.data() + head.size()),
                 static_cast<std::streamsize>(bytes.size() - head.size())))
        throw cannotOpen(fullPath, lastError());
    return FileImage(std::move(bytes), fileSize);
}
#endif

}  // namespace kld2kml
