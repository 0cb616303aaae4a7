#pragma once

// What the test programs share: UTF-8 paths, the system's error words, files read and written whole.

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string_view>
#include <string>
#include <system_error>
#include <vector>

#include "failure.h"
#include "text/path_text.h"
#include "track_file_builder.h"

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

// The ending of a program's file name on this system.
#ifdef _WIN32
inline constexpr const char* kExecutableSuffix = ".exe";
#else
inline constexpr const char* kExecutableSuffix = "";
#endif

// A parameterised test's name made of its case's description (`what`), every
// character that is no letter or digit an underscore.
inline constexpr auto caseName = [](const auto& info) {
    std::string name = info.param.what;
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return name;
};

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
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.push_back(pathText(entry.path().filename()));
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

// How many times `what` occurs in `text`, the occurrences not overlapping.
inline std::size_t occurrences(std::string_view text, std::string_view what)
{
    std::size_t found = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string_view::npos; at += what.size()) ++found;
    return found;
}

// The point lines of a document's text: those ending in ",0 ".
inline std::vector<std::string> pointLinesOf(std::string_view text)
{
    std::vector<std::string> lines;
    for (std::size_t start = 0, end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string line(text.substr(start, end - start));
        if (line.size() > 3 && line.ends_with(",0 ")) lines.push_back(line);
    }
    return lines;
}

// The point lines of a document: those ending in ",0 ".
inline std::vector<std::string> pointLines(const std::filesystem::path& document)
{
    return pointLinesOf(contentsOf(document));
}

}  // namespace kld2kml::test
