#pragma once

// ASCII letters in small and capital forms, for comparing names without regard to case.

#include <cstddef>
#include <string_view>

namespace kld2kml {

// An ASCII capital as its small letter; any other byte stays, so UTF-8 text
// keeps its other characters.
inline constexpr char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Whether two texts are the same, ASCII letter case aside: "N,S" and "n,s",
// ".kml" and ".KmL" alike.
inline constexpr bool sameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

}  // namespace kld2kml
