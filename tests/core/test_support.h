#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "failure.h"
#include "path_text.h"

namespace kld2kml::test {

// The path that UTF-8 text names, on every system.
inline std::filesystem::path utf8Path(const std::string& text)
{
    return textPath(text);
}

// The system's words for an error, as the failures carry them: those for the
// POSIX error, or on Windows those for the Windows error (ERROR_FILE_NOT_FOUND
// is 2, ERROR_PATH_NOT_FOUND 3, ERROR_ACCESS_DENIED 5 …).
inline std::string systemWords([[maybe_unused]] std::errc posix, [[maybe_unused]] unsigned long windows)
{
#ifdef _WIN32
    return reasonOf({static_cast<int>(windows), std::system_category()});
#else
    return reasonOf(std::make_error_code(posix));
#endif
}

// A fresh folder for one test, removed with everything in it afterwards.
class TemporaryFolder {
public:
    TemporaryFolder()
    {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("kld2kml-test-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    ~TemporaryFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    // Names given as text are UTF-8, on every system.
    std::filesystem::path operator/(const char* name) const { return path_ / utf8Path(name); }
    std::filesystem::path operator/(const std::string& name) const { return path_ / utf8Path(name); }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }
    std::vector<std::string> names() const { return namesIn(path_); }
    // The names in a folder as UTF-8, sorted.
    static std::vector<std::string> namesIn(const std::filesystem::path& folder)
    {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) found.push_back(pathText(entry.path().filename()));
        std::sort(found.begin(), found.end());
        return found;
    }

private:
    std::filesystem::path path_;
};

inline std::string contentsOf(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream(file, std::ios::binary) << bytes;
}

// The point lines of a document: those ending in ",0 ".
inline std::vector<std::string> pointLines(const std::filesystem::path& document)
{
    std::vector<std::string> lines;
    const std::string text = contentsOf(document);
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line = text.substr(start, end - start);
        if (line.size() > 3 && line.ends_with(",0 ")) lines.push_back(line);
    }
    return lines;
}

// Builds track files byte by byte: a 68-byte header, then 8044-byte slots.
class TrackFileBuilder {
public:
    struct RawPoint {
        std::int32_t longitude;
        std::int32_t latitude;
    };

    explicit TrackFileBuilder(std::int32_t trackCount) : bytes_(68, '\0') { put(56, static_cast<std::uint32_t>(trackCount)); }

    // Appends a slot whose count word is countWord and whose first points are given.
    TrackFileBuilder& slotCounting(std::uint32_t countWord, const std::vector<RawPoint>& points = {})
    {
        const std::size_t start = bytes_.size();
        bytes_.resize(start + 8044, '\0');
        put(start, countWord);
        for (std::size_t i = 0; i < points.size(); ++i) {
            put(start + 44 + 8 * i, static_cast<std::uint32_t>(points[i].longitude));
            put(start + 48 + 8 * i, static_cast<std::uint32_t>(points[i].latitude));
        }
        return *this;
    }
    TrackFileBuilder& slot(const std::vector<RawPoint>& points) { return slotCounting(static_cast<std::uint32_t>(points.size()), points); }
    TrackFileBuilder& truncate(std::size_t size)
    {
        bytes_.resize(size);
        return *this;
    }
    void put(std::size_t offset, std::uint32_t word)
    {
        if (bytes_.size() < offset + 4) bytes_.resize(offset + 4, '\0');
        for (int i = 0; i < 4; ++i) bytes_[offset + i] = static_cast<char>(word >> (8 * i));
    }
    const std::string& bytes() const { return bytes_; }
    void writeTo(const std::filesystem::path& file) const { writeFile(file, bytes_); }

private:
    std::string bytes_;
};

}  // namespace kld2kml::test
