// Reading a file on Windows, through the Win32 calls themselves.

#include "files/file_reading.h"

#include <windows.h>

#include <algorithm>
#include <system_error>

#include "files/win32_file_name.h"

namespace kld2kml {

namespace {

[[noreturn]] void failWithLastError()
{
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category());
}

}  // namespace

struct FileReading::Opened {
    Opened() = default;
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    ~Opened()
    {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
    HANDLE handle = INVALID_HANDLE_VALUE;
};

// Opened for reading; other programs may read the file meanwhile but not write it.
FileReading::FileReading(const std::filesystem::path& file) : opened_(std::make_unique<Opened>())
{
    opened_->handle = CreateFileW(win32FileName(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (opened_->handle == INVALID_HANDLE_VALUE) failWithLastError();
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(opened_->handle, &size) || size.QuadPart < 0) failWithLastError();
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

FileReading::~FileReading() = default;

std::size_t FileReading::read(std::span<std::byte> bytes)
{
    // One call reads at most what a DWORD counts; a gibibyte at a time.
    constexpr std::size_t kMaxChunk = std::size_t{1} << 30;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const auto chunk = static_cast<DWORD>(std::min(bytes.size() - done, kMaxChunk));
        DWORD read = 0;
        if (!ReadFile(opened_->handle, bytes.data() + done, chunk, &read, nullptr)) failWithLastError();
        if (read == 0) break;
        done += read;
    }
    return done;
}

}  // namespace kld2kml
