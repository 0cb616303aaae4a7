#pragma once

// Paths as UTF-8 text and back, on every system.

#include <filesystem>
#include <string>
#include <string_view>

#include "text/ascii_text.h"

namespace kld2kml {

// Paths meet text as UTF-8 on every system: a path is never made from, or
// turned into, a narrow string in a code page of the system's.

// A path as UTF-8 text, the form every message and document carries.
inline std::string pathText(const std::filesystem::path& path)
{
    const auto text = path.u8string();
    return {text.begin(), text.end()};
}

// The path that UTF-8 text names.
inline std::filesystem::path textPath(std::string_view text)
{
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

// Whether a path's text ends in `ending` ("." and ASCII letters), letter
// case aside: ".kml", ".KML" and ".KmL" alike.
inline bool endsWithIgnoringCase(const std::filesystem::path& path, std::string_view ending)
{
    const std::string text = pathText(path);
    return text.size() >= ending.size() &&
           sameIgnoringAsciiCase(std::string_view(text).substr(text.size() - ending.size()), ending);
}

}  // namespace kld2kml
