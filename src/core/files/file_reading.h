#pragma once

// A file read from its start: opened for reading with its size, its bytes read in order.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

namespace kld2kml {

// A file open for reading from its start, closed with the reader (each
// system's own calls: file_reading_posix.cpp, file_reading_win32.cpp). Other
// programs may read the file meanwhile; on Windows none may write it. A step
// that fails throws std::system_error with the system's error, for the
// caller to give its own message: a folder fails as EISDIR on POSIX systems,
// as the access it refuses on Windows.
class FileReading {
public:
    explicit FileReading(const std::filesystem::path& file);
    FileReading(const FileReading&) = delete;
    FileReading& operator=(const FileReading&) = delete;
    ~FileReading();

    // The file's size when it was opened.
    std::uint64_t size() const { return size_; }
    // Reads on from where the last read ended until `bytes` are full or the
    // file ends; returns how many it read.
    std::size_t read(std::span<std::byte> bytes);

private:
    struct Opened;  // the system's handle of the open file
    std::unique_ptr<Opened> opened_;
    std::uint64_t size_ = 0;
};

}  // namespace kld2kml
